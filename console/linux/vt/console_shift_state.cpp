// Asking the virtual console for its shift state and lock flags.
#include "console/linux/vt/console_shift_state.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/linux/vt/console_shift_bits.h"

namespace {

// TIOCLINUX subcode: read the kernel's shift state.
constexpr char kTioclinuxGetShiftState = 6;

}  // namespace

bool console_reports_shift_state() {
    char shift_state = kTioclinuxGetShiftState;
    return ioctl(STDIN_FILENO, TIOCLINUX, &shift_state) == 0;
}

int console_character_events(const KeyEvent& decoded, KeyEvent* events) {
    char shift_state = kTioclinuxGetShiftState;
    char leds = 0;
    if (ioctl(STDIN_FILENO, TIOCLINUX, &shift_state) != 0) {
        shift_state = 0;
    }
    if (ioctl(STDIN_FILENO, KDGKBLED, &leds) != 0) {
        leds = 0;
    }
    return console_state_events(decoded, uint8_t(shift_state), leds & kLedLockFlags, events);
}
