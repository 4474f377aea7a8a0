// Windows Terminal's key records to key events.
#include "console/linux/terminal/win32_input.h"

namespace {

// The fields of a record, in order.
enum Win32Field { kFieldVk, kFieldSc, kFieldUc, kFieldKd, kFieldCs, kFieldRc };
constexpr int kWin32FieldCount = 6;

// Control-key state bits (Cs).
constexpr uint32_t kRightAltPressed = 0x0001;
constexpr uint32_t kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004;
constexpr uint32_t kLeftCtrlPressed = 0x0008;
constexpr uint32_t kShiftPressed = 0x0010;
constexpr uint32_t kNumLockOn = 0x0020;
constexpr uint32_t kScrollLockOn = 0x0040;
constexpr uint32_t kCapsLockOn = 0x0080;
constexpr uint32_t kEnhancedKey = 0x0100;

// Scan code 69 is Num Lock, and Pause too: Windows tells Pause by its virtual-key code.
constexpr uint32_t kScanNumLock = 69;
constexpr uint32_t kVirtualKeyPause = 0x13;

// Scan codes past the PC's keys 1-88 that Windows reports for PC keys.
constexpr uint32_t kScanSysRq = 84;  // Alt+Print Screen
constexpr uint32_t kScanCodeLast = 88;

// The scan codes that the enhanced-key flag makes the enhanced keyboard's own key at that
// scan code (its id with kEnhancedKeyBit): keypad Enter, right Ctrl, keypad slash, Print
// Screen, right Alt, the grey cursor and editing keys. Num Lock (69) is Num Lock with the
// flag too.
constexpr uint8_t kEnhancedScanCodes[] = {28, 29, 53, 55, 56, 71, 72, 73,
                                          75, 77, 79, 80, 81, 82, 83};

// The record's fields, or false where the bytes are not six decimal fields at most.
bool parse_record(const uint8_t* p, size_t n, uint32_t (&fields)[kWin32FieldCount]) {
    for (uint32_t& field : fields) {
        field = 0;
    }
    fields[kFieldRc] = 1;
    int index = 0;
    bool empty = true;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == ';') {
            if (++index == kWin32FieldCount) {
                return false;
            }
            empty = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return false;
        }
        uint32_t& field = fields[index];
        if (empty) {
            field = 0;
            empty = false;
        }
        if (field > (0xFFFFFFFFu - (c - '0')) / 10) {
            return false;
        }
        field = field * 10 + (c - '0');
    }
    return true;
}

// The key at scan code `scan_code` (no event where the PC has none there).
Win32Key key_at(uint32_t scan_code, uint32_t virtual_key, bool enhanced_flag) {
    if (enhanced_flag && scan_code == kScanNumLock) {
        return Win32Key{true, KeyEvent{kKeyNumLock, 0, KeyAction::kPress}};
    }
    if (enhanced_flag) {
        for (uint8_t enhanced : kEnhancedScanCodes) {
            if (enhanced == scan_code) {
                const uint8_t key = uint8_t(kEnhancedKeyBit | enhanced);
                return Win32Key{true, KeyEvent{key, 0, KeyAction::kPress}};
            }
        }
        return Win32Key{};
    }
    if (scan_code == kScanNumLock) {
        const uint8_t key = virtual_key == kVirtualKeyPause ? kKeyPause : kKeyNumLock;
        return Win32Key{true, KeyEvent{key, 0, KeyAction::kPress}};
    }
    if (scan_code == kScanSysRq) {
        return Win32Key{true, KeyEvent{kKeyPrintScreen, 0, KeyAction::kPress}};
    }
    if (scan_code >= 1 && scan_code <= kScanCodeLast) {
        return Win32Key{true, KeyEvent{uint8_t(scan_code), 0, KeyAction::kPress}};
    }
    return Win32Key{};
}

// Cs as key-event modifier bits. AltGr (left Ctrl with right Alt, and no right Ctrl) is the
// right Alt key alone.
uint8_t modifiers_of(uint32_t state) {
    const bool alt_gr =
        (state & kRightAltPressed) && (state & kLeftCtrlPressed) && !(state & kRightCtrlPressed);
    uint8_t modifiers = 0;
    modifiers |= (state & kShiftPressed) ? kModShift : 0;
    modifiers |= (state & (kLeftAltPressed | kRightAltPressed)) ? kModAlt : 0;
    modifiers |= (state & (kLeftCtrlPressed | kRightCtrlPressed)) && !alt_gr ? kModCtrl : 0;
    modifiers |= (state & kNumLockOn) ? kModNumLock : 0;
    modifiers |= (state & kScrollLockOn) ? kModScrollLock : 0;
    modifiers |= (state & kCapsLockOn) ? kModCapsLock : 0;
    return modifiers;
}

}  // namespace

Win32Key win32_record_key(uint32_t virtual_key, uint32_t scan_code, uint32_t control_state,
                          bool key_down) {
    Win32Key key = key_at(scan_code, virtual_key, (control_state & kEnhancedKey) != 0);
    if (!key.has_event) {
        return key;
    }
    key.event.modifiers = modifiers_of(control_state);
    key.event.action = key_down ? KeyAction::kPress : KeyAction::kRelease;
    return key;
}

Win32Key decode_win32_key(const uint8_t* p, size_t n) {
    uint32_t fields[kWin32FieldCount];
    if (!parse_record(p, n, fields) || fields[kFieldKd] > 1) {
        return Win32Key{};
    }
    return win32_record_key(fields[kFieldVk], fields[kFieldSc], fields[kFieldCs],
                            fields[kFieldKd] == 1);
}
