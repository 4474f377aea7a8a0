// The Linux console's lock flags and kernel shift state as shift-state bytes.
#include "console/linux/vt/console_shift_bits.h"

#include <linux/keyboard.h>

#include "console/keyboard.h"

namespace {

// Each lock's bit in the shift byte and in the console's lock flags.
struct LockLed {
    uint8_t lock_bit;
    int led_flag;
};
constexpr LockLed kLockLeds[] = {
    {kScrollLockBit, LED_SCR},
    {kNumLockBit, LED_NUM},
    {kCapsLockBit, LED_CAP},
};

constexpr uint8_t kShiftBits = kLeftShiftBit | kRightShiftBit;

}  // namespace

uint8_t locks_from_led_flags(int led_flags) {
    uint8_t locks = 0;
    for (const LockLed& pair : kLockLeds) {
        locks |= (led_flags & pair.led_flag) ? pair.lock_bit : 0;
    }
    return locks;
}

int led_flags_from_locks(uint8_t locks) {
    int flags = 0;
    for (const LockLed& pair : kLockLeds) {
        flags |= (locks & pair.lock_bit) ? pair.led_flag : 0;
    }
    return flags;
}

uint8_t kernel_shift_byte(int kernel_shift_state, int led_flags) {
    // The kernel's shift state has one bit for each of its modifiers, numbered KG_* in
    // <linux/keyboard.h>.
    constexpr int kShift = 1 << KG_SHIFT;
    constexpr int kCtrl = 1 << KG_CTRL;
    constexpr int kAlt = 1 << KG_ALT;
    constexpr int kShiftLeft = 1 << KG_SHIFTL;
    constexpr int kShiftRight = 1 << KG_SHIFTR;
    constexpr int kCtrlLeft = 1 << KG_CTRLL;
    constexpr int kCtrlRight = 1 << KG_CTRLR;
    uint8_t byte = 0;
    byte |= (kernel_shift_state & kShiftLeft) ? kLeftShiftBit : 0;
    byte |= (kernel_shift_state & kShiftRight) ? kRightShiftBit : 0;
    if ((kernel_shift_state & kShift) && (byte & kShiftBits) == 0) {
        byte |= kLeftShiftBit;
    }
    byte |= (kernel_shift_state & (kCtrl | kCtrlLeft | kCtrlRight)) ? kCtrlBit : 0;
    byte |= (kernel_shift_state & kAlt) ? kAltBit : 0;
    return uint8_t(byte | locks_from_led_flags(led_flags));
}

uint8_t combine_console_shift_byte(uint8_t decoded, uint8_t console) {
    uint8_t byte = uint8_t(console | (decoded & (kCtrlBit | kAltBit)));
    if ((console & kShiftBits) == 0) {
        byte |= decoded & kShiftBits;
    }
    return byte;
}
