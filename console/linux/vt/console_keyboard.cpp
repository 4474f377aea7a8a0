// The console's key codes to BIOS key words, with the keyboard state kept here.
#include "console/linux/vt/console_keyboard.h"

#include "console/linux/vt/console_shift_bits.h"

namespace {

// Bit 7 of a medium-raw byte: the key was released.
constexpr uint8_t kReleaseBit = 0x80;
constexpr uint8_t kSevenBits = 0x7F;
// Length of the event form for codes 128 and above.
constexpr size_t kLongEventLength = 3;

// Linux key codes of the keys outside the PC's scan codes 1-88 that the PC keyboard has.
constexpr uint16_t kCodeKeypadEnter = 96;
constexpr uint16_t kCodeRightCtrl = 97;
constexpr uint16_t kCodeKeypadSlash = 98;
constexpr uint16_t kCodeSysRq = 99;
constexpr uint16_t kCodeRightAlt = 100;
constexpr uint16_t kCodeHome = 102;
constexpr uint16_t kCodeDelete = 111;
constexpr uint16_t kCodePause = 119;
// The highest code that is the PC scan code itself.
constexpr uint16_t kLastScanCode = 88;

// The separate cursor and editing keys, codes 102-111, as the keypad keys they share their
// words with (Num Lock off).
constexpr uint8_t kSeparateKeys[] = {
    // Home     Up      PgUp        Left      Right      End      Down      PgDn
    kKeyHome,
    kKeyUp,
    kKeyPageUp,
    kKeyLeft,
    kKeyRight,
    kKeyEnd,
    kKeyDown,
    kKeyPageDown,
    // Insert     Delete
    kKeyInsert,
    kKeyDelete,
};

// A lock key's press toggles its lock once; the held key's repeats do not.
bool toggle_lock(bool& held, bool pressed, uint8_t& locks, uint8_t lock_bit) {
    const bool toggles = pressed && !held;
    held = pressed;
    if (toggles) {
        locks ^= lock_bit;
    }
    return toggles;
}

BiosKey key_with_word(uint16_t word, uint8_t shift_byte) {
    return BiosKey{word != 0, word, shift_byte};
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

uint8_t kept_keyboard_shift_byte(const ConsoleKeyboard& keyboard) {
    uint8_t byte = keyboard.locks;
    byte |= keyboard.right_shift ? kRightShiftBit : 0;
    byte |= keyboard.left_shift ? kLeftShiftBit : 0;
    byte |= (keyboard.left_ctrl || keyboard.right_ctrl) ? kCtrlBit : 0;
    byte |= (keyboard.left_alt || keyboard.right_alt) ? kAltBit : 0;
    return byte;
}

namespace {

// Records a modifier or lock key's press or release in `keyboard`; true when a lock key
// toggled its lock. Other keys change nothing.
bool note_modifier_key(ConsoleKeyboard& keyboard, uint16_t code, bool pressed) {
    switch (code) {
        case kKeyLeftShift:
            keyboard.left_shift = pressed;
            return false;
        case kKeyRightShift:
            keyboard.right_shift = pressed;
            return false;
        case kKeyCtrl:
            keyboard.left_ctrl = pressed;
            return false;
        case kCodeRightCtrl:
            keyboard.right_ctrl = pressed;
            return false;
        case kKeyAlt:
            keyboard.left_alt = pressed;
            return false;
        case kCodeRightAlt:
            keyboard.right_alt = pressed;
            return false;
        case kKeyCapsLock:
            return toggle_lock(keyboard.caps_lock_held, pressed, keyboard.locks, kCapsLockBit);
        case kKeyNumLock:
            return toggle_lock(keyboard.num_lock_held, pressed, keyboard.locks, kNumLockBit);
        case kKeyScrollLock:
            return toggle_lock(keyboard.scroll_lock_held, pressed, keyboard.locks, kScrollLockBit);
        default:
            return false;
    }
}

// The key word that the press of the key with code `code`, no modifier key, gives with
// `shift_byte`: the PC's main block and keypad by their own scan codes, the keys only the
// enhanced keyboard has by the words of theirs; 0 for none.
uint16_t console_key_word(uint16_t code, uint8_t shift_byte) {
    if (code >= 1 && code <= kLastScanCode) {
        return bios_key_word(uint8_t(code), shift_byte);
    }
    if (code >= kCodeHome && code <= kCodeDelete) {
        return enhanced_key_word(kSeparateKeys[code - kCodeHome], shift_byte);
    }
    switch (code) {
        case kCodeKeypadEnter:
            return bios_key_word(kKeyEnter, shift_byte);
        case kCodeKeypadSlash:
            return enhanced_key_word(kKeySlash, shift_byte);
        case kCodeSysRq:
            return bios_key_word(kKeyPrintScreen, shift_byte);
        case kCodePause:
            return bios_key_word(kKeyPause, shift_byte);
        default:
            return 0;
    }
}

}  // namespace

ConsoleKeyResult apply_console_key(ConsoleKeyboard& keyboard, uint16_t code, bool pressed) {
    const bool locks_changed = note_modifier_key(keyboard, code, pressed);
    const uint8_t shift_byte = kept_keyboard_shift_byte(keyboard);
    const bool modifier = (code <= kLastScanCode && is_modifier_key(uint8_t(code))) ||
                          code == kCodeRightCtrl || code == kCodeRightAlt;
    if (!pressed || modifier) {
        return ConsoleKeyResult{BiosKey{false, 0, shift_byte}, locks_changed};
    }
    return ConsoleKeyResult{key_with_word(console_key_word(code, shift_byte), shift_byte), false};
}

int led_flags_given_back(int now, int found) {
    const int kept_from_now = led_flags_from_locks(kNumLockBit | kCapsLockBit);
    return (now & kept_from_now) | (found & ~kept_from_now & (kLedLockFlags | kLedDefaultFlags));
}
