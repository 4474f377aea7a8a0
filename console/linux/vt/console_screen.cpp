// The console's screen memory kept and put back.
#include "console/linux/vt/console_screen.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

#include "runtime/posix/retry_interrupted.h"

namespace {

// Device numbers of the virtual consoles /dev/tty1 to /dev/tty63.
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kLastConsoleMinor = 63;
// Screen memory header: rows, columns, cursor column, cursor row; the cells follow, a
// character and an attribute byte each.
constexpr size_t kHeaderLength = 4;

std::vector<unsigned char> kept_screen_bytes;
int kept_screen = -1;  // open screen memory, -1: nothing kept

bool transfer_all(int fd, unsigned char* bytes, size_t length, bool writing) {
    size_t done = 0;
    while (done < length) {
        const ssize_t moved = retry_interrupted([&] {
            return writing ? pwrite(fd, bytes + done, length - done, off_t(done))
                           : pread(fd, bytes + done, length - done, off_t(done));
        });
        if (moved <= 0) {
            return false;
        }
        done += size_t(moved);
    }
    return true;
}

}  // namespace

bool keep_console_screen(int fd) {
    struct stat console;
    if (fstat(fd, &console) != 0 || major(console.st_rdev) != kConsoleMajor ||
        minor(console.st_rdev) < 1 || minor(console.st_rdev) > kLastConsoleMinor) {
        return false;
    }
    char path[32];
    snprintf(path, sizeof path, "/dev/vcsa%u", minor(console.st_rdev));
    const int screen = open(path, O_RDWR | O_CLOEXEC);
    if (screen < 0) {
        return false;
    }
    unsigned char header[kHeaderLength];
    if (!transfer_all(screen, header, kHeaderLength, false)) {
        close(screen);
        return false;
    }
    kept_screen_bytes.assign(kHeaderLength + size_t(header[0]) * header[1] * 2, 0);
    if (!transfer_all(screen, kept_screen_bytes.data(), kept_screen_bytes.size(), false)) {
        close(screen);
        return false;
    }
    kept_screen = screen;
    return true;
}

void put_back_console_screen() {
    if (kept_screen >= 0) {
        transfer_all(kept_screen, kept_screen_bytes.data(), kept_screen_bytes.size(), true);
    }
}
