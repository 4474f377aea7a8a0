// The terminal's own state while it reads the keys: the keyboard protocol asked for and in
// use, and the layout its characters are mapped back through.
#pragma once

#include <stdint.h>
#include <time.h>

#include "console/linux/terminal/keyboard_layout.h"
#include "console/linux/terminal/keyboard_query.h"

// The shift-state byte of a key from the one `decoded` gives, where something outside the
// terminal's bytes knows the modifiers and locks better (a virtual console read as
// characters).
using ShiftByteSource = uint8_t (*)(uint8_t decoded);

struct TerminalState {
    KeyboardQuery query;  // which keyboard protocol, as far as the answers have told
    timespec query_time;  // when the keyboard-protocol query was sent
    // Null, or where each key's modifiers and locks come from (not for releases).
    ShiftByteSource shift_byte_source;
    KeyboardLayout layout;  // what the terminal's characters are mapped back through
};

extern TerminalState terminal_state;
