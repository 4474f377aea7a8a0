// The Write on Linux: the loaded target replaced so that it is a complete image at every
// instant, by one qmk at a time, with the previous file kept as "QM.BAK".
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "runtime/system.h"

// Runs the whole Write with every blockable signal held and SIGXFSZ ignored; a held
// termination signal acts once it returns.
WriteReport replace_loaded_target(const uint8_t* image, uint16_t length);

// Permission bits for the replacement of a file with mode `previous`: its own permission
// bits plus owner read and write, never a group or other bit it lacked, and no set-id or
// sticky bit.
mode_t replacement_mode(mode_t previous);
