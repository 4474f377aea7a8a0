// The console's key codes to the PC keyboard's key events.
#include "console/linux/vt/console_keyboard.h"

#include "console/keyboard.h"
#include "console/linux/vt/console_shift_bits.h"

namespace {

// Bit 7 of a medium-raw byte: the key was released.
constexpr uint8_t kReleaseBit = 0x80;
constexpr uint8_t kSevenBits = 0x7F;
// Length of the event form for codes 128 and above.
constexpr size_t kLongEventLength = 3;

// The highest code that is the PC scan code itself.
constexpr uint16_t kLastScanCode = 88;
// The Linux key codes from 96 on of the keys only the enhanced keyboard has, by code.
constexpr uint16_t kFirstEnhancedCode = 96;
constexpr uint8_t kEnhancedKeys[] = {
    kKeyKeypadEnter,   // 96
    kKeyRightCtrl,     // 97
    kKeyKeypadSlash,   // 98
    kKeyPrintScreen,   // 99: SysRq, the key Print Screen is on
    kKeyRightAlt,      // 100
    kKeyNone,          // 101: line feed, no PC key
    kKeyGreyHome,      // 102
    kKeyGreyUp,        // 103
    kKeyGreyPageUp,    // 104
    kKeyGreyLeft,      // 105
    kKeyGreyRight,     // 106
    kKeyGreyEnd,       // 107
    kKeyGreyDown,      // 108
    kKeyGreyPageDown,  // 109
    kKeyGreyInsert,    // 110
    kKeyGreyDelete,    // 111
};
constexpr uint16_t kCodePause = 119;

uint8_t key_at_code(uint16_t code) {
    if (code <= kLastScanCode) {
        return uint8_t(code);
    }
    const uint16_t index = uint16_t(code - kFirstEnhancedCode);
    if (code >= kFirstEnhancedCode && index < sizeof kEnhancedKeys) {
        return kEnhancedKeys[index];
    }
    return code == kCodePause ? kKeyPause : kKeyNone;
}

}  // namespace

ConsoleKeyCode decode_medium_raw(const uint8_t* bytes, size_t length, bool complete) {
    const bool pressed = (bytes[0] & kReleaseBit) == 0;
    const uint8_t low = bytes[0] & kSevenBits;
    if (low != 0) {
        return ConsoleKeyCode{1, low, pressed};
    }
    if (length < kLongEventLength) {
        return ConsoleKeyCode{complete ? length : 0, 0, false};
    }
    const uint16_t code = uint16_t((bytes[1] & kSevenBits) << 7 | (bytes[2] & kSevenBits));
    return ConsoleKeyCode{kLongEventLength, code, pressed};
}

KeyEvent console_key_event(const ConsoleKeyCode& code) {
    return KeyEvent{key_at_code(code.code), 0,
                    uint8_t(code.pressed ? KeyAction::kPress : KeyAction::kRelease)};
}

int led_flags_given_back(int now, int found) {
    const int kept_from_now = led_flags_from_locks(kNumLockBit | kCapsLockBit);
    return (now & kept_from_now) | (found & ~kept_from_now & (kLedLockFlags | kLedDefaultFlags));
}
