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
