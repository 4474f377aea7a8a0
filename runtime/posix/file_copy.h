// Copies of the Write: a new file made from bytes in memory, flushed, closed and read back,
// and the comparison of a file with bytes in memory. A copy is complete and verified, or
// it is not left under its name.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>

#include "runtime/system.h"

// Outcome of comparing a file with bytes in memory.
enum class Comparison { kSame, kDifferent, kError };

// Compares the whole open file `handle`, from its start, with `length` bytes; on kError
// errno tells why.
Comparison compare_file(int handle, const uint8_t* bytes, size_t length);

// Opens `name` in `directory` again and checks it holds exactly `length` bytes of `bytes`;
// a failure is a kWriteWriteFailed about `shown`.
WriteReport verify_copy(int directory, const char* name, const char* shown, const uint8_t* bytes,
                        size_t length);

// What a copy's metadata is made from.
struct CopyMode {
    mode_t mode;                      // permission bits
    int identity_of;                  // open file whose owner and attributes it gets
    const struct timespec* modified;  // modification time to give it, or none
};

// Creates `name` in `directory` exclusively and makes it `length` bytes of `bytes` with the
// metadata asked for, flushed, closed and read back; `shown` names it in a report. Leaves
// nothing under the name on failure. `identity_error` is set to 0 when the copy got the
// owner, attributes and mode of `metadata`, else to the error that kept one of them from
// it (the copy is complete all the same).
WriteReport write_copy(int directory, const char* name, const char* shown, const uint8_t* bytes,
                       size_t length, const CopyMode& metadata, int* identity_error);
