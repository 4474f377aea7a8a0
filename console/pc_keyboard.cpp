// The BIOS key table (int 16h AH=00h words by scan code and shift state) and the keyboard's
// state machine: the shift-state byte as the platforms without a BIOS learn it from key
// events.
#include "console/pc_keyboard.h"

#include "console/bios_scan_codes.h"

namespace {

// How a lock turns Shift round on a key.
enum LockKind {
    kLockNone,
    kLockLetter,  // Caps Lock
    kLockKeypad,  // Num Lock
};

// Key words of one key for int 16h AH=00h, 0 where it gives none.
struct BiosKeyRow {
    uint8_t lock;  // a LockKind
    uint16_t normal;
    uint16_t shifted;
    uint16_t ctrl;
    uint16_t alt;
};

const LockKind N = kLockNone;
const LockKind L = kLockLetter;
const LockKind K = kLockKeypad;

// Indexed by scan code 0-88.
const BiosKeyRow kBiosKeys[89] = {
    //      normal  shifted ctrl    alt        scan code: key
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 0: none
    {N, 0x011B, 0x011B, 0x011B, 0x0000},  // 1: Esc
    {N, 0x0231, 0x0221, 0x0000, 0x7800},  // 2: 1 !
    {N, 0x0332, 0x0340, 0x0300, 0x7900},  // 3: 2 @
    {N, 0x0433, 0x0423, 0x0000, 0x7A00},  // 4: 3 #
    {N, 0x0534, 0x0524, 0x0000, 0x7B00},  // 5: 4 $
    {N, 0x0635, 0x0625, 0x0000, 0x7C00},  // 6: 5 %
    {N, 0x0736, 0x075E, 0x071E, 0x7D00},  // 7: 6 ^
    {N, 0x0837, 0x0826, 0x0000, 0x7E00},  // 8: 7 &
    {N, 0x0938, 0x092A, 0x0000, 0x7F00},  // 9: 8 *
    {N, 0x0A39, 0x0A28, 0x0000, 0x8000},  // 10: 9 (
    {N, 0x0B30, 0x0B29, 0x0000, 0x8100},  // 11: 0 )
    {N, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 12: - _
    {N, 0x0D3D, 0x0D2B, 0x0000, 0x8300},  // 13: = +
    {N, 0x0E08, 0x0E08, 0x0E7F, 0x0000},  // 14: Backspace
    {N, 0x0F09, 0x0F00, 0x0000, 0x0000},  // 15: Tab
    {L, 0x1071, 0x1051, 0x1011, 0x1000},  // 16: Q
    {L, 0x1177, 0x1157, 0x1117, 0x1100},  // 17: W
    {L, 0x1265, 0x1245, 0x1205, 0x1200},  // 18: E
    {L, 0x1372, 0x1352, 0x1312, 0x1300},  // 19: R
    {L, 0x1474, 0x1454, 0x1414, 0x1400},  // 20: T
    {L, 0x1579, 0x1559, 0x1519, 0x1500},  // 21: Y
    {L, 0x1675, 0x1655, 0x1615, 0x1600},  // 22: U
    {L, 0x1769, 0x1749, 0x1709, 0x1700},  // 23: I
    {L, 0x186F, 0x184F, 0x180F, 0x1800},  // 24: O
    {L, 0x1970, 0x1950, 0x1910, 0x1900},  // 25: P
    {N, 0x1A5B, 0x1A7B, 0x1A1B, 0x0000},  // 26: [ {
    {N, 0x1B5D, 0x1B7D, 0x1B1D, 0x0000},  // 27: ] }
    {N, 0x1C0D, 0x1C0D, 0x1C0A, 0x0000},  // 28: Enter
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 29: Ctrl
    {L, 0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 30: A
    {L, 0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 31: S
    {L, 0x2064, 0x2044, 0x2004, 0x2000},  // 32: D
    {L, 0x2166, 0x2146, 0x2106, 0x2100},  // 33: F
    {L, 0x2267, 0x2247, 0x2207, 0x2200},  // 34: G
    {L, 0x2368, 0x2348, 0x2308, 0x2300},  // 35: H
    {L, 0x246A, 0x244A, 0x240A, 0x2400},  // 36: J
    {L, 0x256B, 0x254B, 0x250B, 0x2500},  // 37: K
    {L, 0x266C, 0x264C, 0x260C, 0x2600},  // 38: L
    {N, 0x273B, 0x273A, 0x0000, 0x0000},  // 39: ; :
    {N, 0x2827, 0x2822, 0x0000, 0x0000},  // 40: ' "
    {N, 0x2960, 0x297E, 0x0000, 0x0000},  // 41: ` ~
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 42: left Shift
    {N, 0x2B5C, 0x2B7C, 0x2B1C, 0x0000},  // 43: \ |
    {L, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 44: Z
    {L, 0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 45: X
    {L, 0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 46: C
    {L, 0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 47: V
    {L, 0x3062, 0x3042, 0x3002, 0x3000},  // 48: B
    {L, 0x316E, 0x314E, 0x310E, 0x3100},  // 49: N
    {L, 0x326D, 0x324D, 0x320D, 0x3200},  // 50: M
    {N, 0x332C, 0x333C, 0x0000, 0x0000},  // 51: , <
    {N, 0x342E, 0x343E, 0x0000, 0x0000},  // 52: . >
    {N, 0x352F, 0x353F, 0x0000, 0x0000},  // 53: / ?
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 54: right Shift
    {N, 0x372A, 0x372A, 0x0000, 0x0000},  // 55: keypad *
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 56: Alt
    {N, 0x3920, 0x3920, 0x3920, 0x3920},  // 57: Space
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 58: Caps Lock
    {N, 0x3B00, 0x5400, 0x5E00, 0x6800},  // 59: F1
    {N, 0x3C00, 0x5500, 0x5F00, 0x6900},  // 60: F2
    {N, 0x3D00, 0x5600, 0x6000, 0x6A00},  // 61: F3
    {N, 0x3E00, 0x5700, 0x6100, 0x6B00},  // 62: F4
    {N, 0x3F00, 0x5800, 0x6200, 0x6C00},  // 63: F5
    {N, 0x4000, 0x5900, 0x6300, 0x6D00},  // 64: F6
    {N, 0x4100, 0x5A00, 0x6400, 0x6E00},  // 65: F7
    {N, 0x4200, 0x5B00, 0x6500, 0x6F00},  // 66: F8
    {N, 0x4300, 0x5C00, 0x6600, 0x7000},  // 67: F9
    {N, 0x4400, 0x5D00, 0x6700, 0x7100},  // 68: F10
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 69: Num Lock
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 70: Scroll Lock
    {K, 0x4700, 0x4737, 0x7700, 0x0000},  // 71: Home, keypad 7
    {K, 0x4800, 0x4838, 0x0000, 0x0000},  // 72: Up, keypad 8
    {K, 0x4900, 0x4939, 0x8400, 0x0000},  // 73: PgUp, keypad 9
    {N, 0x4A2D, 0x4A2D, 0x0000, 0x0000},  // 74: keypad -
    {K, 0x4B00, 0x4B34, 0x7300, 0x0000},  // 75: Left, keypad 4
    {K, 0x0000, 0x4C35, 0x0000, 0x0000},  // 76: keypad 5
    {K, 0x4D00, 0x4D36, 0x7400, 0x0000},  // 77: Right, keypad 6
    {N, 0x4E2B, 0x4E2B, 0x0000, 0x0000},  // 78: keypad +
    {K, 0x4F00, 0x4F31, 0x7500, 0x0000},  // 79: End, keypad 1
    {K, 0x5000, 0x5032, 0x0000, 0x0000},  // 80: Down, keypad 2
    {K, 0x5100, 0x5133, 0x7600, 0x0000},  // 81: PgDn, keypad 3
    {K, 0x5200, 0x5230, 0x0000, 0x0000},  // 82: Ins, keypad 0
    {K, 0x5300, 0x532E, 0x0000, 0x0000},  // 83: Del, keypad .
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 84: SysRq
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 85
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 86
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 87: F11
    {N, 0x0000, 0x0000, 0x0000, 0x0000},  // 88: F12
};

// Ctrl+PrtSc, the one combination of the separate Print Screen key that is a key word
// (the others print the screen or are SysRq).
const uint16_t kCtrlPrintScreenWord = 0x7200;
// The slash's own word, which the enhanced keyboard's BIOS gives for keypad slash.
const uint16_t kKeypadSlashWord = 0x352F;

const uint8_t kShiftBits = kLeftShiftBit | kRightShiftBit;

// The sides of the modifier keys (KeyboardState::sides_held).
const uint8_t kLeftShiftSide = 0x01;
const uint8_t kRightShiftSide = 0x02;
const uint8_t kLeftCtrlSide = 0x04;
const uint8_t kRightCtrlSide = 0x08;
const uint8_t kLeftAltSide = 0x10;
const uint8_t kRightAltSide = 0x20;
const uint8_t kCtrlSides = kLeftCtrlSide | kRightCtrlSide;
const uint8_t kAltSides = kLeftAltSide | kRightAltSide;

// A modifier key: its side, and the event modifier bit that reports it held.
struct ModifierKey {
    uint8_t key;
    uint8_t side;
    uint8_t modifier;
};
const ModifierKey kModifierKeys[] = {
    // key, side and the modifier that reports it held, two to a row
    {kKeyLeftShift, kLeftShiftSide, kModShift}, {kKeyRightShift, kRightShiftSide, kModShift},
    {kKeyCtrl, kLeftCtrlSide, kModCtrl},        {kKeyRightCtrl, kRightCtrlSide, kModCtrl},
    {kKeyAlt, kLeftAltSide, kModAlt},           {kKeyRightAlt, kRightAltSide, kModAlt},
};

// A lock key: its lock's bit in the shift byte, and the event modifier bit that reports it.
struct LockKey {
    uint8_t key;
    uint8_t lock_bit;
    uint8_t modifier;
};
const LockKey kLockKeys[] = {
    // key          lock bit        reported by
    {kKeyCapsLock, kCapsLockBit, kModCapsLock},
    {kKeyNumLock, kNumLockBit, kModNumLock},
    {kKeyScrollLock, kScrollLockBit, kModScrollLock},
};

uint8_t with_bit(uint8_t bits, uint8_t bit, bool on) {
    return on ? uint8_t(bits | bit) : uint8_t(bits & ~bit);
}

// The word of a key only the enhanced keyboard has (bit 7 of its id set).
uint16_t enhanced_key_word(uint8_t key, uint8_t shift_byte) {
    const uint8_t ctrl_and_alt = shift_byte & (kCtrlBit | kAltBit);
    switch (key) {
        case kKeyPrintScreen:
            return ctrl_and_alt == kCtrlBit ? kCtrlPrintScreenWord : 0;
        case kKeyKeypadSlash:
            return ctrl_and_alt == 0 ? kKeypadSlashWord : 0;
        case kKeyKeypadEnter:
            return bios_key_word(kKeyEnter, shift_byte);
        case kKeyGreyHome:
        case kKeyGreyUp:
        case kKeyGreyPageUp:
        case kKeyGreyLeft:
        case kKeyGreyRight:
        case kKeyGreyEnd:
        case kKeyGreyDown:
        case kKeyGreyPageDown:
        case kKeyGreyInsert:
        case kKeyGreyDelete:
            return bios_key_word(uint8_t(key & ~kEnhancedKeyBit),
                                 uint8_t(shift_byte & ~(kShiftBits | kNumLockBit)));
        default:
            return 0;
    }
}

// Shift, Ctrl and Alt as the sides held give them.
uint8_t modifiers_of_sides(uint8_t sides) {
    uint8_t byte = 0;
    byte |= (sides & kLeftShiftSide) ? kLeftShiftBit : 0;
    byte |= (sides & kRightShiftSide) ? kRightShiftBit : 0;
    byte |= (sides & kCtrlSides) ? kCtrlBit : 0;
    byte |= (sides & kAltSides) ? kAltBit : 0;
    return byte;
}

// A lock key's own event: a press of the key that is up toggles its lock.
void note_lock_key(KeyboardState& state, const LockKey& lock, KeyAction action) {
    const bool down = action != kRelease;
    if (action == kPress && !(state.lock_keys_down & lock.lock_bit)) {
        state.locks ^= lock.lock_bit;
    }
    state.lock_keys_down = with_bit(state.lock_keys_down, lock.lock_bit, down);
}

// The locks of any event but their own keys': each reported one as reported.
void note_lock_reports(KeyboardState& state, const KeyEvent& event) {
    for (unsigned i = 0; i < sizeof kLockKeys / sizeof kLockKeys[0]; ++i) {
        const LockKey& lock = kLockKeys[i];
        const bool reported_on = (event.modifiers & lock.modifier) != 0;
        if (reported_on) {
            state.locks_reported |= lock.lock_bit;
        }
        if (event.key != lock.key && (state.locks_reported & lock.lock_bit)) {
            state.locks = with_bit(state.locks, lock.lock_bit, reported_on);
        }
    }
}

// Any other key's event where the source reports the modifiers: the sides it does not report
// are up, and its Shift with no side held is left Shift. Returns Shift, Ctrl and Alt.
uint8_t settle_modifiers(KeyboardState& state, uint8_t modifiers) {
    for (unsigned i = 0; i < sizeof kModifierKeys / sizeof kModifierKeys[0]; ++i) {
        const ModifierKey& modifier = kModifierKeys[i];
        if (!(modifiers & modifier.modifier)) {
            state.sides_held = with_bit(state.sides_held, modifier.side, false);
        }
    }
    uint8_t byte = modifiers_of_sides(state.sides_held);
    if ((modifiers & kModShift) && !(byte & kShiftBits)) {
        byte |= kLeftShiftBit;
    }
    byte |= (modifiers & kModCtrl) ? kCtrlBit : 0;
    byte |= (modifiers & kModAlt) ? kAltBit : 0;
    return byte;
}

}  // namespace

uint16_t bios_key_word(uint8_t key, uint8_t shift_byte) {
    if (key & kEnhancedKeyBit) {
        return enhanced_key_word(key, shift_byte);
    }
    if (key >= sizeof kBiosKeys / sizeof kBiosKeys[0]) {
        return 0;
    }
    const BiosKeyRow& row = kBiosKeys[key];
    if (shift_byte & kAltBit) {
        return row.alt;
    }
    if (shift_byte & kCtrlBit) {
        return row.ctrl;
    }
    bool shifted = (shift_byte & kShiftBits) != 0;
    if ((row.lock == kLockLetter && (shift_byte & kCapsLockBit)) ||
        (row.lock == kLockKeypad && (shift_byte & kNumLockBit))) {
        shifted = !shifted;
    }
    return shifted ? row.shifted : row.normal;
}

bool bios_reads_scan_code(uint8_t scan_code, uint8_t shift_byte) {
    // Every key id: the PC/AT keyboard's scan codes and the enhanced keyboard's own keys.
    for (int key = 1; key <= 0xFF; ++key) {
        const uint16_t word = bios_key_word(uint8_t(key), shift_byte);
        if (word != 0 && word >> 8 == scan_code) {
            return true;
        }
    }
    return false;
}

KeyEventResult apply_key_event(KeyboardState& state, const KeyEvent& event) {
    const uint8_t locks_before = state.locks;
    const bool down = event.action != kRelease;
    note_lock_reports(state, event);
    bool own_event = false;
    for (unsigned i = 0; i < sizeof kModifierKeys / sizeof kModifierKeys[0]; ++i) {
        const ModifierKey& modifier = kModifierKeys[i];
        if (event.key == modifier.key) {
            state.sides_held = with_bit(state.sides_held, modifier.side, down);
            own_event = true;
        }
    }
    for (unsigned i = 0; i < sizeof kLockKeys / sizeof kLockKeys[0]; ++i) {
        const LockKey& lock = kLockKeys[i];
        if (event.key == lock.key) {
            note_lock_key(state, lock, KeyAction(event.action));
            own_event = true;
        }
    }
    const bool locks_changed = state.locks != locks_before;
    if (own_event) {
        const KeyEventResult no_key = {{false, 0, 0}, locks_changed};
        return no_key;
    }
    const uint8_t modifiers = state.reports == kWithEachEvent
                                  ? settle_modifiers(state, event.modifiers)
                                  : modifiers_of_sides(state.sides_held);
    const uint8_t shift_byte = uint8_t(modifiers | state.locks);
    const uint16_t word = down ? bios_key_word(event.key, shift_byte) : 0;
    const KeyEventResult result = {{word != 0, word, shift_byte}, locks_changed};
    return result;
}

void release_all_keys(KeyboardState& state) {
    state.sides_held = 0;
    state.lock_keys_down = 0;
}
