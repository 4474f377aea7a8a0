// The operating-system services the program flow needs: files in the current directory,
// the one heap block, standard error and holding off termination signals.
//
// Each build links exactly one implementation: runtime/posix (Linux), runtime/dos (DOS) or
// the fakes in tests/. Handles are small non-negative integers; -1 means failure.
#pragma once

#include <stdint.h>

// Opens an existing regular file for reading only, in binary mode.
int sys_open_read(const char* name);
// Length in bytes of an open file, as a signed 32-bit count; -1 on failure.
int32_t sys_file_length(int handle);
// Reads up to `count` bytes; returns the count read, or -1 on failure.
int32_t sys_read(int handle, uint8_t* buffer, uint16_t count);
// Returns 0, or -1 on failure. The handle is gone either way.
int sys_close(int handle);
// Returns 0, or -1 on failure (a missing file is a failure).
int sys_delete(const char* name);
// Renames within the current directory; fails when `to` exists. Returns 0 or -1.
int sys_rename(const char* from, const char* to);
// Creates a new file for writing only, in binary mode, with read and write permission;
// fails when the name exists.
int sys_create_exclusive(const char* name);
// Writes `count` bytes; returns the count written, or -1 on failure.
int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count);
// Flushes an open file's data to the disk. Returns 0 or -1.
int sys_commit(int handle);
// Makes the directory's renames durable, where the system needs that. Returns 0 or -1.
int sys_commit_directory();

// The one heap block of the run, never freed; 0 when there is no room.
uint8_t* sys_allocate(uint16_t size);

// Writes a text to standard error. Each '\n' in it goes out as the platform's line end.
void sys_write_error(const char* text);

// Between hold and release, requests to end the process cannot interrupt it. On Linux the
// termination signals are kept back and take effect at release; on DOS Ctrl+Break is
// ignored for that span.
void sys_hold_termination();
void sys_release_termination();
