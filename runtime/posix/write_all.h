// Writing a whole buffer to a descriptor: every byte, across partial writes, interrupted
// calls and a descriptor that is full for now (waited for). Shared by the terminal output,
// standard error and the files of the Write. Async-signal-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// Writes all `length` bytes at the descriptor's position; returns 0 or the error number
// (ENOSPC for a write that puts nothing and says nothing).
int write_all(int handle, const void* bytes, size_t length);

// The same at byte `offset` of the file, leaving the descriptor's position alone.
int write_all_at(int handle, const void* bytes, size_t length, off_t offset);
