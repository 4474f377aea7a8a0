// The terminal's keys: the session's pending input decoded as a terminal's bytes, the
// answers settling the keyboard protocol and the key events applied to the session's PC
// keyboard and their keys typed ahead; and the terminal's start (the alternate screen, the keyboard
// query) and end (the answers still on their way read, the last key's releases let settle).
#pragma once

#include "console/linux/terminal/terminal_state.h"

// Takes the terminal as the session's keyboard, the session open and raw: the alternate
// screen and the keyboard query (the modes follow the answers, the first frame does not wait
// for them). `on_virtual_console`: standard input is a Linux virtual console (the layout's
// choice takes it into account); `shift_byte_source`: null, or where each key's modifiers and
// locks come from.
void start_terminal_keyboard(bool on_virtual_console, ShiftByteSource shift_byte_source);

// Decodes what has arrived in the pending input; after the Esc delay an unfinished sequence
// is decoded as far as it goes; the keyboard query is settled by its answers or its time.
void poll_terminal_keys();

// How long a wait for input may last, in milliseconds (-1: no limit): until the Esc delay
// ends for input waiting to be decoded, and until the keyboard query's answers are given up.
int terminal_wait_limit_ms();

// Before the restore bytes: the answers to the keyboard query still on their way read here,
// not left for the shell to take as typed text.
void read_last_query_answers();
// After the restore bytes: lets the release events of the last key, sent before the terminal
// saw the kitty flags popped or win32-input-mode reset, arrive and be discarded with the rest of
// the unread input.
void let_last_releases_settle();
