// The terminal's keys: the session's keyboard as a terminal's bytes (decoded by
// input_decode, the answers settling the keyboard protocol), and the terminal's start (the
// alternate screen, the keyboard query) and end (the answers still on their way awaited, the
// last key's releases let settle).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include <vector>

#include "console/linux/session_keys.h"

// Takes the terminal as the session's keyboard, the session open and raw: the alternate
// screen and the keyboard query (the modes follow the answers, the first frame does not wait
// for them). `on_virtual_console`: standard input is a Linux virtual console (the layout's
// choice takes it into account).
void start_terminal_keyboard(bool on_virtual_console);

// The terminal's operations of SessionKeyboard: its bytes decoded through the chosen layout;
// the start of an answer to the keyboard query held back; an answer, or the query's time,
// settling the protocol; the wait until the Esc delay or the query's time ends; the answers
// still awaited at the close.
size_t decode_terminal_keys(const uint8_t* bytes, size_t length, bool complete,
                            std::vector<KeyboardInput>& out);
bool holds_query_answer(const uint8_t* bytes, size_t length);
void take_query_answer(uint8_t answer);
void settle_query_by_time();
int terminal_wait_limit_ms();
bool awaiting_query_answers();

// After the restore bytes: lets the release events of the last key, sent before the terminal
// saw the kitty flags popped or win32-input-mode reset, arrive and be discarded with the rest of
// the unread input.
void let_last_releases_settle();
