// The session on standard input and the one place that chooses which keyboard reads it: a
// virtual console's key codes (vt/) where the console gives them, else a terminal's bytes
// (terminal/). Neither keyboard knows of the other; this room wires them to the shared ones.
#pragma once

#include "console/linux/session_keys.h"

// Returns 0 when the session is open, or a one-line reason why it cannot be.
const char* open_linux_session();
// Puts the terminal back as it was found; nothing when the session is not open.
void close_linux_session();

// Reads what input is there without waiting and types its keys ahead with the chosen keyboard
// (session_keys' loop); after a stop and continue the keys held at the stop count as released
// first.
void poll_session_keys();
// How long a wait for input may last, in milliseconds (-1: no limit), for the chosen keyboard.
int session_wait_limit_ms();

// The keyboard layout's note (pc_keyboard_layout_note), before the session is opened too.
const char* session_layout_note();

// The session's keyboards: a virtual console read as key codes, one read as characters (the
// terminal's bytes with the console's own shift state), and any other terminal.
extern const SessionKeyboard kConsoleKeyboard;
extern const SessionKeyboard kConsoleCharactersKeyboard;
extern const SessionKeyboard kTerminalKeyboard;
