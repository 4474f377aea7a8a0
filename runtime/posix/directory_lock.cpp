// The Write's lock and change check; see directory_lock.h.
#include "runtime/posix/directory_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "runtime/posix/file_copy.h"
#include "runtime/posix/file_identity.h"
#include "runtime/posix/loaded_target.h"
#include "runtime/posix/write_report.h"

namespace {

// True when a failed open of the target's name says the name changed: it is gone, or it
// is now a symbolic link or leads through something that is not a directory.
bool open_error_is_change(int error) {
    // ELOOP comes from O_NOFOLLOW on a symbolic link. Other errors (EACCES, EMFILE) are reported
    // as a file that cannot be opened.
    return error == ENOENT || error == ELOOP || error == ENOTDIR;
}

}  // namespace

WriteReport lock_target_directory() {
    const LoadedTarget& loaded = loaded_target();
    // 50 ms × 1,000,000 = 50,000,000 ns.
    const struct timespec pause = {0, long(kLockRetryMs) * 1000000L};
    // `waited` counts pauses rather than clock time: tries are made at 0, 50, … 5000, which is 101
    // tries and 100 pauses before the file is reported as in use.
    for (int waited = 0;; waited += kLockRetryMs) {
        // Non-blocking, so a lock held by another process answers EWOULDBLOCK at once instead of
        // hanging.
        if (flock(loaded.directory, LOCK_EX | LOCK_NB) == 0) {
            return write_complete();
        }
        const int error = errno;
        // EINTR is retried like a busy lock; ENOLCK and every other error fail at once.
        if (error != EWOULDBLOCK && error != EINTR) {
            return write_failed_with(kWriteCantOpenFile, loaded.shown_target, error);
        }
        if (waited >= kLockWaitMs) {
            return write_failed_with(kWriteInUse, loaded.shown_target, error);
        }
        nanosleep(&pause, nullptr);
    }
}

void unlock_target_directory() {
    // Locks taken with flock belong to the open directory descriptor, so the same descriptor
    // releases the lock.
    flock(loaded_target().directory, LOCK_UN);
}

WriteReport check_target_unchanged(int* handle) {
    const LoadedTarget& loaded = loaded_target();
    *handle = openat(loaded.directory, loaded.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*handle < 0) {
        const int error = errno;
        return write_failed_with(open_error_is_change(error) ? kWriteChanged : kWriteCantOpenFile,
                                 loaded.shown_target, error);
    }
    struct stat now;
    WriteReport result = write_complete();
    if (fstat(*handle, &now) != 0) {
        result = write_failed_with(kWriteCantOpenFile, loaded.shown_target, errno);
    } else if (!S_ISREG(now.st_mode) || !is_same_file(now, loaded.identity)) {
        result = write_failed(kWriteChanged, loaded.shown_target, kOtherFileReason);
    } else {
        const Comparison comparison =
            compare_file(*handle, loaded.bytes.data(), loaded.bytes.size());
        if (comparison == Comparison::kError) {
            result = write_failed_with(kWriteCantOpenFile, loaded.shown_target, errno);
        } else if (comparison == Comparison::kDifferent || now.st_size != loaded.identity.st_size) {
            result = write_failed(kWriteChanged, loaded.shown_target, kOtherBytesReason);
        }
    }
    // On any failure the descriptor is closed and set to -1, so the caller closes it only on
    // success.
    if (!write_ok(result)) {
        close(*handle);
        *handle = -1;
    }
    return result;
}
