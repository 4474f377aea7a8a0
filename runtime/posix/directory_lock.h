// One qmk at a time, on the file that was loaded: the exclusive lock on the target's
// directory, and the check under it that the target is still the file, length and bytes
// that were loaded. Nothing is written unless both hold.
#pragma once

#include "runtime/system.h"

// Longest time the Write waits for another qmk's lock on the target's directory, and the
// pause between tries, in milliseconds.
constexpr int kLockWaitMs = 5000;
constexpr int kLockRetryMs = 50;

// Takes the lock on the loaded target's directory, trying for at most kLockWaitMs. A file
// system that refuses the lock itself (ENOLCK) is no other qmk: nothing is written, for
// that reason.
WriteReport lock_target_directory();
// Gives the lock back.
void unlock_target_directory();

// Under the lock: the target must still be the regular file that was loaded, with the
// same length and the same bytes. A name that now leads elsewhere or nowhere is a change;
// a file that cannot be opened or read (an I/O error, too many open files) is reported as
// such. On success `handle` is a read-only descriptor of the target, the caller's to close.
WriteReport check_target_unchanged(int* handle);
