// The session's keys as BIOS key words, queued by whichever keyboard reads them: dropped while
// the window is too small, where an unmodified Esc ends the run instead.
#pragma once

#include "console/pc_keyboard.h"

// Queues `key` (nothing where it is no key).
void queue_key(BiosKey key);
