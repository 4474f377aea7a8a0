// The DOS test programs' shared services, over the DOS runtime and far memory.
#include "tests/dos/dos_helpers.h"

#include <i86.h>

#include "runtime/dos/files.h"
#include "runtime/system.h"

// The name is deleted first so that the exclusive create can succeed over an earlier file; a
// delete that finds nothing is ignored. Only a full byte count and a successful close count as
// success.
bool write_whole_file(const char* name, const uint8_t* bytes, uint16_t count) {
    sys_delete(name);
    const int handle = sys_create_exclusive(name);
    if (handle < 0) {
        return false;
    }
    // The count is taken before closing, so the handle is closed whatever the write returned.
    const bool written = sys_write(handle, bytes, count) == count;
    return sys_close(handle) == 0 && written;
}

// The address is built one byte at a time, so the offset wraps within the segment at 64 KB.
void read_far(uint16_t segment, uint16_t offset, uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        bytes[i] = *reinterpret_cast<const uint8_t __far*>(MK_FP(segment, uint16_t(offset + i)));
    }
}
