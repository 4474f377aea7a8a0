// Whole-buffer writes; see write_all.h.
#include "runtime/posix/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/posix/retry_interrupted.h"

namespace {

// `offset` < 0 writes at the descriptor's position.
int write_from(int handle, const uint8_t* bytes, size_t length, off_t offset) {
    size_t done = 0;
    while (done < length) {
        // A negative offset writes at the descriptor's position; otherwise pwrite writes at offset
        // plus the bytes done, so each partial write continues where the last ended.
        const ssize_t put = retry_interrupted([&] {
            return offset < 0 ? write(handle, bytes + done, length - done)
                              : pwrite(handle, bytes + done, length - done, offset + off_t(done));
        });
        if (put < 0 && errno == EAGAIN) {  // a terminal left non-blocking by another program
            pollfd writable = {handle, POLLOUT, 0};
            // There is no timeout: this waits until the descriptor can take bytes, then the write
            // is tried again.
            poll(&writable, 1, -1);
            continue;
        }
        if (put < 0) {
            return errno;
        }
        // A write of nothing with bytes still left would loop forever, so it ends as ENOSPC.
        if (put == 0) {
            return ENOSPC;
        }
        done += size_t(put);
    }
    return 0;
}

}  // namespace

int write_all(int handle, const void* bytes, size_t length) {
    return write_from(handle, static_cast<const uint8_t*>(bytes), length, -1);
}

int write_all_at(int handle, const void* bytes, size_t length, off_t offset) {
    return write_from(handle, static_cast<const uint8_t*>(bytes), length, offset);
}
