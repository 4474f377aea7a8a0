// Runs inside the test machine: reports a virtual console's screen and keyboard state on
// standard output, one line each, and sets its lock flags.
//
//   vc_probe screen VCSA          the cursor, then each of the 25 rows of 80 cells in hex
//                                 (character, attribute)
//   vc_probe state TTY            keyboard mode, lock flags, the active console and the
//                                 terminal modes
//   vc_probe locks TTY FLAGS      sets the lock flags (KDSKBLED, hexadecimal)
//   vc_probe leds TTY             prints the keyboard's LEDs (KDGETLED)
//   vc_probe user UID PROGRAM ... runs PROGRAM as user UID, without the right to configure
//                                 terminals
//   vc_probe job PROGRAM ...      runs PROGRAM the way a shell with job control runs a job: in a
//                                 process group of its own, the terminal's foreground one
//   vc_probe foreground           makes its own process group the foreground one of the
//                                 terminal on standard input, as a shell does after a job
//   vc_probe attributes TTY VCSA  draws every attribute 0x00-0xFF as qmk draws the console,
//                                 then compares the screen memory cell by cell
//   vc_probe letter TTY CODE L    makes the key with key code CODE (decimal) type the letter L
//                                 in the console's keymap: plain, with Shift, Ctrl, Alt and
//                                 Ctrl+Alt (a non-US keymap, for a key or two)
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/vt.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/linux/screen_render.h"

namespace {

constexpr size_t kHeaderLength = 4;  // rows, columns, cursor column, cursor row

bool read_screen(const char* vcsa, std::vector<unsigned char>& screen) {
    const int fd = open(vcsa, O_RDONLY);
    if (fd < 0) {
        perror(vcsa);
        return false;
    }
    screen.assign(kHeaderLength + kScreenBytes, 0);
    const ssize_t got = pread(fd, screen.data(), screen.size(), 0);
    close(fd);
    return got == ssize_t(screen.size());
}

int print_screen(const char* vcsa) {
    std::vector<unsigned char> screen;
    if (!read_screen(vcsa, screen)) {
        return 1;
    }
    printf("size %d %d cursor %d %d\n", screen[0], screen[1], screen[3], screen[2]);
    for (int row = 0; row < kScreenRows; ++row) {
        printf("row %02d ", row);
        for (int at = 0; at < kScreenColumns * 2; ++at) {
            printf("%02x", screen[kHeaderLength + size_t(row * kScreenColumns * 2 + at)]);
        }
        printf("\n");
    }
    return 0;
}

int print_state(const char* tty) {
    const int fd = open(tty, O_RDONLY | O_NOCTTY);
    int mode = -1;
    char leds = 0;
    vt_stat state = {};
    if (fd < 0 || ioctl(fd, KDGKBMODE, &mode) != 0 || ioctl(fd, KDGKBLED, &leds) != 0 ||
        ioctl(fd, VT_GETSTATE, &state) != 0) {
        perror(tty);
        return 1;
    }
    termios modes = {};
    tcgetattr(fd, &modes);
    printf("mode %d locks %02x active %d modes %x %x %x %x", mode, leds & 0xFF, state.v_active,
           modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag);
    for (cc_t control : modes.c_cc) {
        printf(" %x", control);
    }
    printf("\n");
    return 0;
}

// The keyboard's LEDs as the kernel has set them, LED_SCR, LED_NUM and LED_CAP bits (the
// same bits as the lock flags).
int print_leds(const char* tty) {
    const int fd = open(tty, O_RDONLY | O_NOCTTY);
    char leds = 0;
    if (fd < 0 || ioctl(fd, KDGETLED, &leds) != 0) {
        perror(tty);
        return 1;
    }
    printf("leds %02x\n", leds & 0xFF);
    return 0;
}

int set_locks(const char* tty, const char* flags) {
    const int fd = open(tty, O_RDONLY | O_NOCTTY);
    if (fd < 0 || ioctl(fd, KDSKBLED, strtoul(flags, nullptr, 16)) != 0) {
        perror(tty);
        return 1;
    }
    return 0;
}

int check_attributes(const char* tty, const char* vcsa) {
    uint8_t wanted[kScreenBytes];
    for (int cell = 0; cell < kScreenBytes / 2; ++cell) {
        wanted[cell * 2] = uint8_t('A' + cell % 26);
        wanted[cell * 2 + 1] = uint8_t(cell);
    }
    std::string out;
    render_screen(nullptr, wanted, ColourDepth::kVirtualConsole, 0, 0, out);
    const int fd = open(tty, O_WRONLY | O_NOCTTY);
    if (fd < 0 || write(fd, out.data(), out.size()) != ssize_t(out.size())) {
        perror(tty);
        return 1;
    }
    tcdrain(fd);
    std::vector<unsigned char> screen;
    if (!read_screen(vcsa, screen)) {
        return 1;
    }
    int wrong = 0;
    for (int at = 0; at < kScreenBytes; ++at) {
        if (screen[kHeaderLength + size_t(at)] != wanted[at]) {
            if (wrong < 10) {
                printf("cell %d byte %d: wanted %02x, shown %02x\n", at / 2, at % 2, wanted[at],
                       screen[kHeaderLength + size_t(at)]);
            }
            ++wrong;
        }
    }
    printf("attributes %s, %d bytes differ\n", wrong == 0 ? "exact" : "wrong", wrong);
    return 0;
}

// The kernel keymap's tables (shift states) that a letter key's entries are set in, and the
// entry each gets: K(type, value) = type << 8 | value.
int set_letter(const char* tty, const char* code_text, const char* letter_text) {
    constexpr int kLetterType = KT_LETTER << 8;
    constexpr int kMetaType = KT_META << 8;
    const int fd = open(tty, O_RDWR);
    if (fd < 0) {
        perror(tty);
        return 1;
    }
    const unsigned char letter = (unsigned char)(letter_text[0] | 0x20);
    const struct {
        unsigned char table;
        int value;
    } entries[] = {
        {0, kLetterType | letter},                                      // plain
        {1 << KG_SHIFT, kLetterType | (letter & ~0x20)},                // Shift
        {1 << KG_CTRL, letter & 0x1F},                                  // Ctrl
        {1 << KG_ALT, kMetaType | letter},                              // Alt
        {(1 << KG_CTRL) | (1 << KG_ALT), kMetaType | (letter & 0x1F)},  // Ctrl+Alt
    };
    for (const auto& e : entries) {
        kbentry entry = {e.table, (unsigned char)strtoul(code_text, nullptr, 10),
                         (unsigned short)e.value};
        if (ioctl(fd, KDSKBENT, &entry) != 0) {
            perror("KDSKBENT");
            close(fd);
            return 1;
        }
    }
    close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "screen" && argc == 3) {
        return print_screen(argv[2]);
    }
    if (command == "state" && argc == 3) {
        return print_state(argv[2]);
    }
    if (command == "leds" && argc == 3) {
        return print_leds(argv[2]);
    }
    if (command == "locks" && argc == 4) {
        return set_locks(argv[2], argv[3]);
    }
    if (command == "user" && argc >= 4) {
        const uid_t user = uid_t(strtoul(argv[2], nullptr, 10));
        if (setgid(user) != 0 || setuid(user) != 0) {
            perror("setuid");
            return 1;
        }
        execv(argv[3], argv + 3);
        perror(argv[3]);
        return 1;
    }
    if (command == "job" && argc >= 3) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execv(argv[2], argv + 2);
        perror(argv[2]);
        return 1;
    }
    if (command == "foreground" && argc == 2) {
        signal(SIGTTOU, SIG_IGN);
        return tcsetpgrp(STDIN_FILENO, getpgrp()) == 0 ? 0 : 1;
    }
    if (command == "attributes" && argc == 4) {
        return check_attributes(argv[2], argv[3]);
    }
    if (command == "letter" && argc == 5) {
        return set_letter(argv[2], argv[3], argv[4]);
    }
    fprintf(stderr,
            "usage: vc_probe screen VCSA | state TTY | locks TTY FLAGS | "
            "user UID PROGRAM ... | job PROGRAM ... | attributes TTY VCSA | "
            "letter TTY CODE LETTER\n");
    return 2;
}
