// The Linux console's lock flags and kernel shift state as shift-state bytes.
#include "console/linux/vt/console_shift_bits.h"

#include "console/keyboard.h"

namespace {

// Each lock's bit in the shift byte and in the console's lock flags.
struct LockLed {
    uint8_t lock_bit;
    int led_flag;  // LED_SCR 1, LED_NUM 2, LED_CAP 4
};
constexpr LockLed kLockLeds[] = {
    {kScrollLockBit, 1},
    {kNumLockBit, 2},
    {kCapsLockBit, 4},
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
    // Kernel shift-state bits (KG_SHIFT, KG_CTRL, KG_ALT, KG_SHIFTL, KG_SHIFTR, KG_CTRLL,
    // KG_CTRLR) and LED flags (LED_SCR, LED_NUM, LED_CAP).
    constexpr int kShift = 1 << 0;
    constexpr int kCtrl = 1 << 2;
    constexpr int kAlt = 1 << 3;
    constexpr int kShiftLeft = 1 << 4;
    constexpr int kShiftRight = 1 << 5;
    constexpr int kCtrlLeft = 1 << 6;
    constexpr int kCtrlRight = 1 << 7;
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
