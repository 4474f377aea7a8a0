// The terminal's one state.
#include "console/linux/terminal/terminal_state.h"

TerminalState terminal_state = {};
