// The session's clocks: the Esc delay that tells a lone ESC from the start of a sequence,
// the keyboard query's wait, and the speaker's delay loop as real time.
#pragma once

#include <stdint.h>
#include <time.h>

// How long a lone ESC (or an unfinished sequence) waits for the rest, in milliseconds.
constexpr int kEscapeDelayMs = 25;

long milliseconds_since(const timespec& then);

// How long a wait for input may last, in milliseconds (-1: no limit): until the Esc delay
// ends for input waiting to be decoded, and until the keyboard query's answers are given up.
int input_wait_limit_ms();

// Sleeps as long as `iterations` turns of the PC's delay loop take (the error signal's
// 51200 turns about 0.2 s).
void sleep_delay_loop(uint16_t iterations);

// Sleeps `milliseconds`.
void sleep_milliseconds(long milliseconds);
