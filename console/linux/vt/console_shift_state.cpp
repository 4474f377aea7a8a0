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

uint8_t console_shift_state_byte() {
    char shift_state = kTioclinuxGetShiftState;
    char leds = 0;
    if (ioctl(STDIN_FILENO, TIOCLINUX, &shift_state) != 0) {
        shift_state = 0;
    }
    if (ioctl(STDIN_FILENO, KDGKBLED, &leds) != 0) {
        leds = 0;
    }
    return kernel_shift_byte(uint8_t(shift_state), leds & kLedLockFlags);
}

uint8_t console_shift_byte_with(uint8_t decoded) {
    return combine_console_shift_byte(decoded, console_shift_state_byte());
}
