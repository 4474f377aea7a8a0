// The Linux console's lock flags and kernel shift state as the PC keyboard's.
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

// Each lock's flag and the key event modifier that reports it on.
struct LockModifier {
    int led_flag;
    uint8_t modifier;
};
constexpr LockModifier kLockModifiers[] = {
    {LED_SCR, kModScrollLock},
    {LED_NUM, kModNumLock},
    {LED_CAP, kModCapsLock},
};

// The kernel's shift state has one bit for each of its modifiers, numbered KG_* in
// <linux/keyboard.h>.
constexpr int kKernelShift = 1 << KG_SHIFT;
constexpr int kKernelCtrl = 1 << KG_CTRL | 1 << KG_CTRLL | 1 << KG_CTRLR;
constexpr int kKernelAlt = 1 << KG_ALT;

// A Shift key's side and the kernel's bit for it held.
struct ShiftSide {
    uint8_t key;
    int kernel_bit;
};
constexpr ShiftSide kShiftSides[] = {
    {kKeyLeftShift, 1 << KG_SHIFTL},
    {kKeyRightShift, 1 << KG_SHIFTR},
};
static_assert(sizeof kShiftSides / sizeof kShiftSides[0] + 1 == kConsoleStateEvents,
              "each Shift key, then the key");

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

int console_state_events(const KeyEvent& decoded, int kernel_shift_state, int led_flags,
                         KeyEvent* events) {
    if (decoded.action == KeyAction::kRelease) {
        events[0] = decoded;
        return 1;
    }
    uint8_t modifiers = decoded.modifiers & (kModShift | kModCtrl | kModAlt);
    modifiers |= (kernel_shift_state & kKernelShift) ? kModShift : 0;
    modifiers |= (kernel_shift_state & kKernelCtrl) ? kModCtrl : 0;
    modifiers |= (kernel_shift_state & kKernelAlt) ? kModAlt : 0;
    for (const LockModifier& lock : kLockModifiers) {
        modifiers |= (led_flags & lock.led_flag) ? lock.modifier : 0;
    }
    int count = 0;
    for (const ShiftSide& side : kShiftSides) {
        const bool held = (kernel_shift_state & side.kernel_bit) != 0;
        events[count++] =
            KeyEvent{side.key, modifiers, uint8_t(held ? KeyAction::kPress : KeyAction::kRelease)};
    }
    events[count] = decoded;
    events[count].modifiers = modifiers;
    return count + 1;
}
