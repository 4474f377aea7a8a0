// The terminal's own state while it reads the keys: the keyboard protocol asked for and in
// use, and the layout its characters are mapped back through.
#pragma once

#include <stdint.h>
#include <time.h>

#include "console/linux/terminal/keyboard_layout.h"
#include "console/linux/terminal/keyboard_query.h"

struct TerminalState {
    KeyboardQuery query;    // which keyboard protocol, as far as the answers have told
    timespec query_time;    // when the keyboard-protocol query was sent
    KeyboardLayout layout;  // what the terminal's characters are mapped back through
};

extern TerminalState terminal_state;
