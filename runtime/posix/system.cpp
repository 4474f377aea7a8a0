// Operating-system services on Linux (POSIX).
#include "runtime/system.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Signals that would end the process; held off while the target is being replaced.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t held_signals_before;

// The one block of the run. Never freed; held here so that it stays reachable to the end.
uint8_t* the_block = nullptr;

}  // namespace

int sys_open_read(const char* name) {
    // Non-blocking so that a FIFO under the name cannot hang the open; only regular
    // files count as found.
    const int handle = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return -1;
    }
    return handle;
}

int32_t sys_file_length(int handle) {
    struct stat info;
    if (fstat(handle, &info) != 0) {
        return -1;
    }
    // Larger files than a signed 32-bit count holds report the largest count; any of them
    // is refused as too large all the same.
    return info.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(info.st_size);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    int32_t total = 0;
    while (total < count) {
        const ssize_t got = read(handle, buffer + total, size_t(count - total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += int32_t(got);
    }
    return total;
}

int sys_close(int handle) {
    return close(handle) == 0 ? 0 : -1;
}

int sys_delete(const char* name) {
    return unlink(name) == 0 ? 0 : -1;
}

int sys_rename(const char* from, const char* to) {
    // Never replaces an existing file, like the DOS rename.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // File systems without the no-replace flag: check, then rename.
    struct stat info;
    if (lstat(to, &info) == 0 || errno != ENOENT) {
        return -1;
    }
    return rename(from, to) == 0 ? 0 : -1;
}

int sys_create_exclusive(const char* name) {
    const int handle = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return handle < 0 ? -1 : handle;
}

int32_t sys_write(int handle, const uint8_t* bytes, uint16_t count) {
    int32_t total = 0;
    while (total < count) {
        const ssize_t put = write(handle, bytes + total, size_t(count - total));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return total > 0 ? total : -1;
        }
        total += int32_t(put);
    }
    return total;
}

int sys_commit(int handle) {
    return fsync(handle) == 0 ? 0 : -1;
}

int sys_commit_directory() {
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return -1;
    }
    const int result = fsync(directory);
    close(directory);
    return result == 0 ? 0 : -1;
}

uint8_t* sys_allocate(uint16_t size) {
    the_block = static_cast<uint8_t*>(malloc(size));
    return the_block;
}

void sys_write_error(const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t put = write(STDERR_FILENO, text, left);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        text += put;
        left -= size_t(put);
    }
}

void sys_hold_termination() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kTerminationSignals) {
        sigaddset(&held, signal_number);
    }
    sigprocmask(SIG_BLOCK, &held, &held_signals_before);
}

void sys_release_termination() {
    sigprocmask(SIG_SETMASK, &held_signals_before, 0);
}
