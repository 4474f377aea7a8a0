// The Write on Linux: the loaded target replaced so that it is a complete image at every
// instant, by one qmk at a time, with the previous file kept as "QM.BAK".
//
// The target is resolved once, when it is loaded: a symbolic link "QM.EXE" names the file
// that is read, locked, checked and replaced in its own directory, and stays a link.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "runtime/system.h"

// Records the file just opened for reading under `name` (relative to the current
// directory) on descriptor `handle` as the target the Write replaces.
void remember_loaded_target(int handle, const char* name);
// Records bytes read from `handle`; those read from the target are what the Write checks
// the file against under the lock.
void remember_loaded_bytes(int handle, const uint8_t* bytes, int32_t count);

// Records that `handle` is closed.
void forget_loaded_handle(int handle);

// Runs the whole Write with every blockable signal held and SIGXFSZ ignored; a held
// termination signal acts once it returns.
WriteReport replace_loaded_target(const uint8_t* image, uint16_t length);

// Permission bits for the replacement of a file with mode `previous`: its own permission
// bits plus owner read and write, never a group or other bit it lacked, and no set-id or
// sticky bit.
mode_t replacement_mode(mode_t previous);

// Longest time the Write waits for another qmk's lock on the target's directory, and the
// pause between tries, in milliseconds.
constexpr int kLockWaitMs = 5000;
constexpr int kLockRetryMs = 50;
