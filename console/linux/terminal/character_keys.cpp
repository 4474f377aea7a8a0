// Characters, control bytes and key codes to places.
#include "console/linux/terminal/character_keys.h"

#include "console/key_event.h"
#include "console/pc_keyboard.h"

namespace {

// The key of a printable ASCII character (0x20-0x7E) on a US PC keyboard: the first key, by
// scan code, whose BIOS word with no shift state or with Shift has the character, so the
// main block's keys come before the keypad's.
CharacterKey us_character_key(uint8_t c) {
    constexpr uint8_t kShiftOnly = kLeftShiftBit;
    for (uint8_t key = kKeyEsc; key <= kKeyF12; ++key) {
        if ((bios_key_word(key, 0) & 0xFF) == c) {
            return {key, 0};
        }
        if ((bios_key_word(key, kShiftOnly) & 0xFF) == c) {
            return {key, kModShift};
        }
    }
    return {kKeyNone, 0};
}

// Key codes of the kitty keyboard protocol's functional keys (57358 up) that the PC
// keyboard has.
struct FunctionalKey {
    uint32_t code;
    uint8_t key;
};
//                                           code   scan code
constexpr FunctionalKey kFunctionalKeys[] = {{57358, kKeyCapsLock},
                                             {57359, kKeyScrollLock},
                                             {57360, kKeyNumLock},
                                             {57361, kKeyPrintScreen},
                                             {57362, kKeyPause},
                                             {57399, kKeyInsert},  // KP_0
                                             {57400, kKeyEnd},
                                             {57401, kKeyDown},
                                             {57402, kKeyPageDown},
                                             {57403, kKeyLeft},
                                             {57404, kKeyKeypad5},
                                             {57405, kKeyRight},
                                             {57406, kKeyHome},
                                             {57407, kKeyUp},
                                             {57408, kKeyPageUp},  // KP_9
                                             {57409, kKeyDelete},  // KP_DECIMAL
                                             {57410, kKeySlash},   // KP_DIVIDE
                                             {57411, kKeyKeypadMultiply},
                                             {57412, kKeyKeypadMinus},
                                             {57413, kKeyKeypadPlus},
                                             {57414, kKeyEnter},  // KP_ENTER
                                             {57417, kKeyLeft},   // KP_LEFT
                                             {57418, kKeyRight},
                                             {57419, kKeyUp},
                                             {57420, kKeyDown},
                                             {57421, kKeyPageUp},
                                             {57422, kKeyPageDown},
                                             {57423, kKeyHome},
                                             {57424, kKeyEnd},
                                             {57425, kKeyInsert},
                                             {57426, kKeyDelete},
                                             {57427, kKeyKeypad5},  // KP_BEGIN
                                             {57441, kKeyLeftShift},
                                             {57442, kKeyCtrl},  // LEFT_CONTROL
                                             {57443, kKeyAlt},   // LEFT_ALT
                                             {57447, kKeyRightShift},
                                             {57448, kKeyCtrl},  // RIGHT_CONTROL
                                             {57449, kKeyAlt}};  // RIGHT_ALT

}  // namespace

CharacterKey character_key(uint32_t c, const KeyboardLayout& layout) {
    const LayoutKey k = layout_key(layout, c);
    if (k.key != 0) {
        return {k.key, uint8_t(((k.level & kLevelShift) ? kModShift : 0) |
                               ((k.level & kLevelAltGr) ? kModAlt : 0))};
    }
    return c >= 0x20 && c < 0x7F ? us_character_key(uint8_t(c)) : CharacterKey{kKeyNone, 0};
}

CharacterKey byte_key(uint8_t c, const KeyboardLayout& layout) {
    switch (c) {
        case 0x09:
            return {kKeyTab, 0};
        case 0x0D:
            return {kKeyEnter, 0};
        case 0x7F:
            return {kKeyBackspace, 0};
        case 0x00:  // Ctrl+@, the @ being Shift+2
            return {kKey2, kModCtrl};
        case 0x1C:
            return {kKeyBackslash, kModCtrl};
        case 0x1D:
            return {kKeyRightBracket, kModCtrl};
        case 0x1E:  // Ctrl+^, the ^ being Shift+6
            return {kKey6, kModCtrl};
        case 0x1F:  // Ctrl+_, the _ being Shift+-
            return {kKeyMinus, kModCtrl};
        default:
            break;
    }
    if (c < 0x20) {
        return {character_key(uint32_t('a' + c - 1), layout).key, kModCtrl};
    }
    return character_key(c, layout);
}

CharacterKey code_key(uint32_t code, const KeyboardLayout& layout) {
    switch (code) {
        case 8:
        case 127:
            return {kKeyBackspace, 0};
        case 9:
            return {kKeyTab, 0};
        case 13:
            return {kKeyEnter, 0};
        case 27:
            return {kKeyEsc, 0};
        default:
            break;
    }
    for (const FunctionalKey& f : kFunctionalKeys) {
        if (f.code == code) {
            return {f.key, 0};
        }
    }
    return character_key(code, layout);
}
