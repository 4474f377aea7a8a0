// The session's shared state.
#include "console/linux/session_state.h"

SessionState session_state = {};
