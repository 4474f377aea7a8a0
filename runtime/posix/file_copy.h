// The files the Write makes from bytes in memory (the new target, a copied backup): made,
// flushed, closed and read back; and the read-back of a file against bytes in memory. A new
// file is complete and read back, or it is not left under its name.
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

// Reads the open file `handle` back whole and checks that it holds exactly `length` bytes of
// `bytes`; a failure is a kWriteWriteFailed about `shown`, with the system's reason or
// kReadBackDiffersReason.
WriteReport read_back(int handle, const uint8_t* bytes, size_t length, const char* shown);

// The same for `name` in `directory`, opened again for the purpose.
WriteReport read_back_file(int directory, const char* name, const char* shown, const uint8_t* bytes,
                           size_t length);

// What a new file's metadata is made from.
struct NewFileMetadata {
    mode_t mode;                      // permission bits
    int identity_of;                  // open file whose owner and attributes it gets
    const struct timespec* modified;  // modification time to give it, or none
};

// Creates `name` in `directory` exclusively and makes it `length` bytes of `bytes` with the
// metadata asked for, flushed, closed and read back; `shown` names it in a report. Leaves
// nothing under the name on failure. `identity_error` is set to 0 when the file got the
// owner, attributes and mode of `metadata`, else to the error that kept one of them from
// it (the file is complete all the same).
WriteReport write_new_file(int directory, const char* name, const char* shown, const uint8_t* bytes,
                           size_t length, const NewFileMetadata& metadata, int* identity_error);
