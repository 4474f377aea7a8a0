// Windows console key records to key events.
#include "console/win32_key_record.h"

#include "console/alt_gr.h"

namespace {

// Control-key state bits.
const uint32_t kRightAltPressed = 0x0001;
const uint32_t kLeftAltPressed = 0x0002;
const uint32_t kRightCtrlPressed = 0x0004;
const uint32_t kLeftCtrlPressed = 0x0008;
const uint32_t kShiftPressed = 0x0010;
const uint32_t kNumLockOn = 0x0020;
const uint32_t kScrollLockOn = 0x0040;
const uint32_t kCapsLockOn = 0x0080;
const uint32_t kEnhancedKey = 0x0100;

// Scan code 69 is Num Lock, and Pause too: Windows tells Pause by its virtual-key code.
const uint16_t kScanNumLock = 69;
const uint16_t kVirtualKeyPause = 0x13;

// Scan codes past the PC's keys 1-88 that Windows reports for PC keys.
const uint16_t kScanSysRq = 84;  // Alt+Print Screen
const uint16_t kScanCodeLast = 88;

// The scan codes that the enhanced-key flag makes the enhanced keyboard's own key at that
// scan code (its id with kEnhancedKeyBit): keypad Enter, right Ctrl, keypad slash, Print
// Screen, right Alt, the grey cursor and editing keys. Num Lock (69) is Num Lock with the
// flag too.
const uint8_t kEnhancedScanCodes[] = {kKeyEnter,    kKeyCtrl,   kKeySlash, kKeyKeypadMultiply,
                                      kKeyAlt,      kKeyHome,   kKeyUp,    kKeyPageUp,
                                      kKeyLeft,     kKeyRight,  kKeyEnd,   kKeyDown,
                                      kKeyPageDown, kKeyInsert, kKeyDelete};

// The key at `scan_code`, or kKeyNone where the PC has none there.
uint8_t key_at(uint16_t scan_code, uint16_t virtual_key, bool enhanced_flag) {
    if (scan_code == kScanNumLock) {
        return !enhanced_flag && virtual_key == kVirtualKeyPause ? kKeyPause : kKeyNumLock;
    }
    if (enhanced_flag) {
        for (unsigned i = 0; i < sizeof kEnhancedScanCodes; ++i) {
            if (kEnhancedScanCodes[i] == scan_code) {
                return uint8_t(kEnhancedKeyBit | scan_code);
            }
        }
        return kKeyNone;
    }
    if (scan_code == kScanSysRq) {
        return kKeyPrintScreen;
    }
    return scan_code >= 1 && scan_code <= kScanCodeLast ? uint8_t(scan_code) : kKeyNone;
}

// The control-key state as key-event modifier bits. AltGr is reported as left Ctrl with
// right Alt; a right Ctrl besides is a Ctrl held.
uint8_t modifiers_of(uint32_t state) {
    uint8_t modifiers = 0;
    modifiers |= (state & kShiftPressed) ? kModShift : 0;
    modifiers |= (state & (kLeftAltPressed | kRightAltPressed)) ? kModAlt : 0;
    modifiers |= (state & (kLeftCtrlPressed | kRightCtrlPressed)) ? kModCtrl : 0;
    modifiers |= (state & kNumLockOn) ? kModNumLock : 0;
    modifiers |= (state & kScrollLockOn) ? kModScrollLock : 0;
    modifiers |= (state & kCapsLockOn) ? kModCapsLock : 0;
    const bool alt_gr = (state & kRightAltPressed) != 0 && (state & kLeftCtrlPressed) != 0;
    return modifiers_with_alt_gr(modifiers, alt_gr, (state & kRightCtrlPressed) != 0);
}

}  // namespace

Win32Key win32_key_event(const Win32KeyRecord& record) {
    Win32Key key;
    key.event.key = key_at(record.scan_code, record.virtual_key,
                           (record.control_key_state & kEnhancedKey) != 0);
    key.has_event = key.event.key != kKeyNone;
    key.event.modifiers = modifiers_of(record.control_key_state);
    key.event.action = record.key_down ? kPress : kRelease;
    return key;
}
