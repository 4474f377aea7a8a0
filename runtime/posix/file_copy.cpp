// Making the Write's new files and reading files back; see file_copy.h.
#include "runtime/posix/file_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "runtime/posix/file_identity.h"
#include "runtime/posix/retry_interrupted.h"
#include "runtime/posix/write_all.h"
#include "runtime/posix/write_report.h"

namespace {

// Bytes compared per read when a file is checked against bytes in memory.
constexpr size_t kCompareChunk = 4096;

}  // namespace

// pread at an explicit offset reads the file from its start without using or moving the
// descriptor's position; reading continues until end of file.
Comparison compare_file(int handle, const uint8_t* bytes, size_t length) {
    uint8_t chunk[kCompareChunk];
    size_t done = 0;
    for (;;) {
        const ssize_t got =
            retry_interrupted([&] { return pread(handle, chunk, sizeof chunk, off_t(done)); });
        if (got < 0) {
            return Comparison::kError;
        }
        // At end of file the result is the same only if exactly `length` bytes were read; a
        // shorter file is different.
        if (got == 0) {
            return done == length ? Comparison::kSame : Comparison::kDifferent;
        }
        // Checking the size first keeps memcmp within `bytes`. For a length of 5000: 4096 bytes
        // are compared, then 904, then a read of 0 with `done` at 5000 gives kSame; a longer file
        // is different at its first extra byte.
        if (size_t(got) > length - done || memcmp(chunk, bytes + done, size_t(got)) != 0) {
            return Comparison::kDifferent;
        }
        done += size_t(got);
    }
}

WriteReport read_back(int handle, const uint8_t* bytes, size_t length, const char* shown) {
    switch (compare_file(handle, bytes, length)) {
        case Comparison::kSame:
            return write_complete();
        case Comparison::kDifferent:
            return write_failed(kWriteWriteFailed, shown, kReadBackDiffersReason);
        case Comparison::kError:
            break;
    }
    // Only kError reaches this point, and the report carries the error number left by the failed
    // read.
    return write_failed_with(kWriteWriteFailed, shown, errno);
}

WriteReport read_back_file(int directory, const char* name, const char* shown, const uint8_t* bytes,
                           size_t length) {
    // O_NOFOLLOW makes a symbolic link put under the name fail instead of being read.
    const int handle = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return write_failed_with(kWriteWriteFailed, shown, errno);
    }
    const WriteReport result = read_back(handle, bytes, length, shown);
    close(handle);
    return result;
}

WriteReport write_new_file(int directory, const char* name, const char* shown, const uint8_t* bytes,
                           size_t length, const NewFileMetadata& metadata, int* identity_error) {
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a link included, so nothing is written
    // into another file; the mode is 0600 until copy_file_identity sets the real one.
    const int handle =
        openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) {
        return write_failed_with(kWriteCantOpenFile, shown, errno);
    }
    WriteReport result = write_complete();
    int error = write_all(handle, bytes, length);
    if (error == 0) {
        // After the bytes: a write by another user than root clears file capabilities.
        *identity_error = copy_file_identity(metadata.identity_of, handle, metadata.mode);
    }
    if (error == 0 && metadata.modified != nullptr) {
        // Access time is left unchanged (UTIME_OMIT) and the modification time is set after the
        // last write, which would otherwise change it; a failure here is ignored.
        const struct timespec times[2] = {{0, UTIME_OMIT}, *metadata.modified};
        (void)!futimens(handle, times);
    }
    // The bytes are on disk before they are read back and the name is used.
    if (error == 0 && fsync(handle) != 0) {
        error = errno;
    }
    if (error != 0) {
        result = write_failed_with(kWriteWriteFailed, shown, error);
        close(handle);
    } else if (close(handle) != 0) {
        result = write_failed_with(kWriteCloseFailed, shown, errno);
    } else {
        // The file is reopened by name, so the check covers what the name now holds.
        result = read_back_file(directory, name, shown, bytes, length);
    }
    if (!write_ok(result)) {
        // Every failure after creation removes the new name; a name that already existed made the
        // open fail earlier and is never removed here.
        unlinkat(directory, name, 0);
    }
    return result;
}
