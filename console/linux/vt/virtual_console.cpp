// The virtual console's keyboard taken as key codes, its locks, and all of it given back.
#include "console/linux/vt/virtual_console.h"

#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>

#include "console/linux/vt/console_guardian.h"
#include "console/linux/vt/console_keyboard.h"
#include "console/linux/vt/console_screen.h"
#include "console/linux/vt/console_shift_bits.h"

namespace {

// The console's file descriptor, keyboard mode, lock flags and terminal modes as found when the
// keyboard was taken; give_back_console puts them back.
ConsoleFound console_found = {};
ConsoleGuardian console_guardian = {};
// The lock flags qmk keeps on the console while it has the keyboard.
volatile sig_atomic_t kept_led_flags = 0;
// 1 while the keyboard is in key-code mode; set, give back and retake check it first.
volatile sig_atomic_t keyboard_taken = 0;
volatile sig_atomic_t guardian_running = 0;

}  // namespace

// The mode read is discarded: only whether the query succeeds matters.
bool is_virtual_console(int fd) {
    int mode = 0;
    return ioctl(fd, KDGKBMODE, &mode) == 0;
}

bool take_console_keyboard(int fd, const termios& found_modes, uint8_t& locks) {
    int mode = 0;
    char led_flags = 0;
    if (ioctl(fd, KDGKBMODE, &mode) != 0 || ioctl(fd, KDGKBLED, &led_flags) != 0) {
        return false;
    }
    // Recorded before the guardian starts, so it starts with the found state. A screen that cannot
    // be kept does not stop the takeover.
    console_found = ConsoleFound{fd, mode, led_flags, found_modes};
    keep_console_screen(fd);
    if (!start_console_guardian(console_found, console_guardian)) {
        return false;
    }
    guardian_running = 1;
    // If the switch fails, the guardian is dismissed again.
    if (ioctl(fd, KDSKBMODE, K_MEDIUMRAW) != 0) {
        dismiss_console_guardian(console_guardian);
        guardian_running = 0;
        return false;
    }
    kept_led_flags = led_flags;
    keyboard_taken = 1;
    locks = locks_from_led_flags(led_flags);
    return true;
}

void set_console_locks(uint8_t locks) {
    if (!keyboard_taken) {
        return;
    }
    // The found default bits stay and the lock bits are replaced: found 0x71 with only Caps Lock
    // gives 0x70 | 4 = 0x74.
    kept_led_flags = (console_found.led_flags & kLedDefaultFlags) | led_flags_from_locks(locks);
    ioctl(console_found.fd, KDSKBLED, static_cast<unsigned long>(kept_led_flags));
}

void give_back_console_keyboard() {
    if (!keyboard_taken) {
        return;
    }
    // Cleared first, so a repeated call does nothing.
    keyboard_taken = 0;
    give_back_console(console_found);
}

void retake_console_keyboard() {
    // Nothing to retake once release_console_keyboard has dismissed the guardian.
    if (keyboard_taken || !guardian_running) {
        return;
    }
    ioctl(console_found.fd, KDSKBMODE, K_MEDIUMRAW);
    ioctl(console_found.fd, KDSKBLED, static_cast<unsigned long>(kept_led_flags));
    keyboard_taken = 1;
}

void release_console_keyboard() {
    give_back_console_keyboard();
    if (guardian_running) {
        guardian_running = 0;
        dismiss_console_guardian(console_guardian);
    }
}
