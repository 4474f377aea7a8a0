// The session's clocks: the Esc delay that tells a lone ESC (or an unfinished key code) from
// the start of a longer one, and the speaker's tones as real time.
#pragma once

#include <stdint.h>
#include <time.h>

// How long a lone ESC (or an unfinished sequence) waits for the rest, in milliseconds.
constexpr int kEscapeDelayMs = 25;

long milliseconds_since(const timespec& then);

// How long a wait for input may last for the pending input's sake, in milliseconds (-1: no
// limit): until the Esc delay ends for input waiting to be decoded.
int pending_input_wait_ms();

// Sleeps `microseconds` (the time of a tone of the speaker), whatever signals arrive.
void sleep_microseconds(long microseconds);

// Sleeps `milliseconds`.
void sleep_milliseconds(long milliseconds);
