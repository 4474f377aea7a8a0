// The other way to write "QM.EXE": where a new file could not take the old one's identity
// (a second hard link, an owner, group, ACL or attribute that cannot be given to it), the
// changed bytes are written into the file where they stand. Every name of the file sees
// the edit; the length never changes, so the file is a complete image at every instant,
// the old one until the write and the edited one after it.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include "runtime/system.h"

// Opens `name` in `directory` for reading and writing; it must be the file `identity`
// describes. Failures: kWriteCantOpenFile with the reason (the user may not write it),
// kWriteChanged when another file now has the name. `shown` names it in a report.
WriteReport open_for_update(int directory, const char* name, const struct stat& identity,
                            const char* shown, int* handle);

// Writes the bytes of `image` that differ from `previous` (both `length` bytes, the file's
// length) into the open file `handle` at their offsets, flushes it and reads it back
// whole. On a failure the previous bytes are written back where the system lets, so that
// the file stays the old image.
WriteReport update_in_place(int handle, const uint8_t* previous, const uint8_t* image,
                            size_t length, const char* shown);
