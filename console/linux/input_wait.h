// Waiting for the terminal's input: a poll on standard input and on a wake pipe that the
// signal handlers write to, and reading what has come into the session's pending input.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Opens the wake pipe; false where the system refuses one.
bool open_wake_pipe();
void close_wake_pipe();
// Ends a wait in progress (or the next one) at once. Async-signal-safe.
void wake_input_wait();

// Waits up to `timeout_ms` (-1: no limit) for input or a wake-up. Returns true when input
// is readable. The terminal gone sets the session aborting.
bool wait_for_input(int timeout_ms);

// How many bytes at the start of the pending input (`length` bytes) are noise to drop: the
// bound that keeps a flood from growing the pending input without end.
using NoiseLength = size_t (*)(const uint8_t* bytes, size_t length);

// Most bytes kept waiting to be decoded. More than that is a flood, not typing.
constexpr size_t kPendingInputLimit = 4096;

// The reader's flood bound, a NoiseLength: none up to kPendingInputLimit; past it, everything
// before the last ESC, or everything when no ESC is there or the sequence from the last ESC on
// is itself longer than the limit.
size_t input_noise_length(const uint8_t* bytes, size_t length);

// Reads what input is there without waiting, into the pending input, dropping what
// `noise_length` calls noise after each read. The terminal gone sets the session aborting,
// which counts as Esc.
void read_available_input(NoiseLength noise_length);
