// Waiting for the terminal's input: a poll on standard input and on a wake pipe that the
// signal handlers write to, and reading what has come into the session's pending input.
#pragma once

// Opens the wake pipe; false where the system refuses one.
bool open_wake_pipe();
void close_wake_pipe();
// Ends a wait in progress (or the next one) at once. Async-signal-safe.
void wake_input_wait();

// Waits up to `timeout_ms` (-1: no limit) for input or a wake-up. Returns true when input
// is readable. The terminal gone sets the session aborting.
bool wait_for_input(int timeout_ms);

// Reads what input is there without waiting, into the pending input (bounded against
// floods). The terminal gone sets the session aborting, which counts as Esc.
void read_available_input();
