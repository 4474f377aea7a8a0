// The terminal session's start and end: raw mode, the signal handlers, the alternate screen
// and the keyboard query, or a virtual console's keyboard as key codes; and all of it given
// back.
#pragma once

// Returns 0 when the session is open, or a one-line reason why it cannot be.
const char* open_terminal_session();
// Puts the terminal back as it was found; nothing when the session is not open.
void close_terminal_session();
