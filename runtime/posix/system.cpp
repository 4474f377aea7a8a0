// Operating-system services on Linux (POSIX); the Write is in write_sequence.cpp.
#include "runtime/system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/dos_names.h"
#include "runtime/posix/loaded_target.h"
#include "runtime/posix/retry_interrupted.h"
#include "runtime/posix/write_all.h"
#include "runtime/posix/write_sequence.h"

namespace {

// The one block of the run. Never freed; held here so that it stays reachable to the end.
uint8_t* the_block = nullptr;

// See sys_load_failure_reason; static storage (strerror's text for one error number).
const char* load_failure_reason = nullptr;

// Returns `result` after noting the reason of a failure (`error`, or none).
template <typename Result>
Result load_failed(Result result, int error) {
    load_failure_reason = error == 0 ? nullptr : strerror(error);
    return result;
}

}  // namespace

int sys_open_read(const char* dos_name) {
    // The name is found in any case, as DOS finds it; none is opened when several answer.
    char found[NAME_MAX + 1];
    const char* name = find_dos_name(AT_FDCWD, dos_name, found);
    if (name == nullptr) {
        return load_failed(-1, 0);
    }
    // Non-blocking so that a FIFO under the name cannot hang the open; only regular
    // files count as found.
    const int handle = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        return load_failed(-1, errno == ENOENT ? 0 : errno);
    }
    struct stat info;
    if (fstat(handle, &info) != 0) {
        const int error = errno;
        close(handle);
        return load_failed(-1, error);
    }
    if (!S_ISREG(info.st_mode)) {
        close(handle);
        return load_failed(-1, 0);
    }
    remember_loaded_target(handle, name);
    return handle;
}

int64_t sys_file_length(int handle) {
    struct stat info;
    if (fstat(handle, &info) != 0) {
        return load_failed(int64_t(-1), errno);
    }
    return int64_t(info.st_size);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    int32_t total = 0;
    while (total < count) {
        const ssize_t got =
            retry_interrupted([&] { return read(handle, buffer + total, size_t(count - total)); });
        if (got < 0) {
            return load_failed(int32_t(-1), errno);
        }
        if (got == 0) {
            break;
        }
        remember_loaded_bytes(handle, buffer + total, int32_t(got));
        total += int32_t(got);
    }
    return total;
}

int sys_close(int handle) {
    forget_loaded_handle(handle);
    return close(handle) == 0 ? 0 : -1;
}

const char* sys_load_failure_reason() {
    return load_failure_reason;
}

uint8_t* sys_allocate(uint16_t size) {
    the_block = static_cast<uint8_t*>(malloc(size));
    return the_block;
}

void sys_write_error(const char* text) {
    (void)write_all(STDERR_FILENO, text, strlen(text));
}

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    return replace_loaded_target(image, length);
}
