// The terminal's keyboard modes: the decided protocol's (keyboard_protocols.h) set, and undone
// with the rest of the session's modes on every way out.
#pragma once

#include "console/linux/terminal/keyboard_query.h"

// Makes the bytes that undo the session's modes, in order: the keyboard modes of `protocol`
// (none for kNotAsked and kUndecided) while still on the alternate screen, colours, cursor,
// then back to the main screen; and the bytes that set them again. Both handed to the signal
// handlers.
void prepare_mode_bytes(KeyboardProtocol protocol);

// Takes the state of the keyboard query as the answers (or the time) left it: once decided,
// the decided protocol's modes are set, once.
void settle_keyboard_protocol(KeyboardQuery next);
