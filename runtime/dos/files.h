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

// Between hold and release Ctrl+Break is ignored.
void sys_hold_termination();
void sys_release_termination();
