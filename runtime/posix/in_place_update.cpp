// Writing the changed bytes of "QM.EXE" where they stand; see in_place_update.h.
#include "runtime/posix/in_place_update.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "runtime/posix/file_copy.h"
#include "runtime/posix/file_identity.h"
#include "runtime/posix/write_all.h"
#include "runtime/posix/write_report.h"

namespace {

// The smallest range of offsets where the two images differ: first to last, inclusive, as
// on DOS; empty (first > last) when they are the same.
struct ChangedRange {
    // These are offsets into both images, and the count written is last + 1 - first. That count is
    // 0 when first is last + 1.
    size_t first;
    size_t last;
};

// Scans forward to the first differing byte, then back from the end, never past first. For
// example, with length 8 and differences at 2 and 5: first 2, end 6, last 5. With equal images,
// first and end are both length, and last is length - 1.
ChangedRange changed_range(const uint8_t* previous, const uint8_t* image, size_t length) {
    size_t first = 0;
    while (first < length && previous[first] == image[first]) {
        ++first;
    }
    size_t end = length;
    while (end > first && previous[end - 1] == image[end - 1]) {
        --end;
    }
    return ChangedRange{first, end - 1};
}

}  // namespace

WriteReport open_for_update(int directory, const char* name, const struct stat& identity,
                            const char* shown, int* handle) {
    *handle = openat(directory, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // With O_NOFOLLOW, a symbolic link now under the name fails to open here instead of being
    // followed.
    if (*handle < 0) {
        return write_failed_with(kWriteCantOpenFile, shown, errno);
    }
    struct stat now;
    // A device and inode other than those recorded at load mean another file has taken the name.
    if (fstat(*handle, &now) != 0 || !is_same_file(now, identity)) {
        close(*handle);
        *handle = -1;
        return write_failed(kWriteChanged, shown, kOtherFileReason);
    }
    return write_complete();
}

WriteReport update_in_place(int handle, const uint8_t* previous, const uint8_t* image,
                            size_t length, const char* shown) {
    const ChangedRange range = changed_range(previous, image, length);
    const size_t count = range.last + 1 - range.first;
    // Only the changed range is written, at its own offset, so the length stays the same. With
    // equal images the count is 0 and nothing is written.
    int error = write_all_at(handle, image + range.first, count, off_t(range.first));
    if (error == 0 && fsync(handle) != 0) {
        error = errno;
    }
    WriteReport result = write_complete();
    if (error != 0) {
        result = write_failed_with(kWriteWriteFailed, shown, error);
    } else {
        result = read_back(handle, image, length, shown);
    }
    // Only the range is rewritten with the previous bytes, because outside it both images agree.
    // Failures of this undo are ignored, and the first failure is the one returned.
    if (!write_ok(result)) {
        (void)write_all_at(handle, previous + range.first, count, off_t(range.first));
        (void)!fsync(handle);
    }
    return result;
}
