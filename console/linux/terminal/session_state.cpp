// The terminal session's one state.
#include "console/linux/terminal/session_state.h"

TerminalState terminal_state = {};
