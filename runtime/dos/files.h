// The DOS file and termination services the Write is built from, beside the seam in
// runtime/system.h. Names are plain names in the current directory; -1 means failure.
#pragma once

#include <stdint.h>

// Returns 0, or -1 on failure (a missing file is a failure).
int sys_delete(const char* name);
// Renames within the current directory; fails when `to` exists. Returns 0 or -1.
int sys_rename(const char* from, const char* to);
// Creates a new file for writing, in binary mode, with no read-only attribute; fails when
// the name exists.
int sys_create_exclusive(const char* name);
// Writes `count` bytes; returns the count written, or -1 on failure.
int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count);
// Flushes an open file's data to the disk. Returns 0 or -1.
int sys_commit(int handle);
// Makes the directory's renames durable, where the system needs that. Returns 0 or -1.
int sys_commit_directory();

// Bytes free on the current drive (int 21h AH=36h), at most 0xFFFFFFFF; -1 for an invalid
// drive.
int64_t sys_free_space();

// The DOS error code of the latest call above (or of system.h's file calls) that failed.
// A call failed by the critical-error handler gives the critical error's own code
// (19 write-protected disk, 21 drive not ready...) instead of 83.
uint16_t sys_last_error();

// Between hold and release Ctrl+Break is ignored, and a critical error (a write-protected
// or missing disk) fails the call that met it instead of asking Abort, Retry, Fail?. Both
// vectors (int 23h and int 24h) are put back at release.
void sys_hold_termination();
void sys_release_termination();
