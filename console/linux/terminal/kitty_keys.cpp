// The kitty keyboard protocol's key codes.
#include "console/linux/terminal/kitty_keys.h"

#include "console/key_event.h"

namespace {

// Key codes of the kitty keyboard protocol's functional keys (57358 up) that the PC
// keyboard has, each the key at its place: the enhanced keyboard's own keys (right Ctrl and
// Alt, keypad slash and Enter) by their own ids, as every other source names them.
struct FunctionalKey {
    // The kitty key code exactly as the event carries it; code_key matches it with ==, and no code
    // appears twice.
    uint32_t code;
    // The key id at that place. Keypad navigation codes share ids with the main block's keys
    // (57400 and 57424 are both kKeyEnd), so either form reads as the same key.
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
                                             {57408, kKeyPageUp},       // KP_9
                                             {57409, kKeyDelete},       // KP_DECIMAL
                                             {57410, kKeyKeypadSlash},  // KP_DIVIDE
                                             {57411, kKeyKeypadMultiply},
                                             {57412, kKeyKeypadMinus},
                                             {57413, kKeyKeypadPlus},
                                             {57414, kKeyKeypadEnter},  // KP_ENTER
                                             {57417, kKeyLeft},         // KP_LEFT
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
                                             {57448, kKeyRightCtrl},  // RIGHT_CONTROL
                                             {57449, kKeyRightAlt}};  // RIGHT_ALT

}  // namespace

// The result is found in three steps: control codes first, then the functional-key table, and only
// then a character through `layout`. The first two steps return 0 as the second field, so no Shift
// is added to them.
CharacterKey code_key(uint32_t code, const KeyboardLayout& layout) {
    switch (code) {
        // Backspace may arrive as either 8 or 127, and both give the same key.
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
    // A linear scan of the table. For example, 57417 (KP_LEFT) yields {kKeyLeft, 0}, the same as
    // 57403.
    for (const FunctionalKey& f : kFunctionalKeys) {
        if (f.code == code) {
            return {f.key, 0};
        }
    }
    // Every other code goes to character_key with the caller's layout. This includes any code from
    // 57358 up that has no row in the table.
    return character_key(code, layout);
}

// A nonzero `base` is read with kUsLayout whatever `layout` is, because it names the key's place.
// It still passes through code_key's control and functional checks. When `base` is 0, `code`
// follows the user's layout.
CharacterKey kitty_key(uint32_t code, uint32_t base, const KeyboardLayout& layout) {
    return base != 0 ? code_key(base, kUsLayout) : code_key(code, layout);
}
