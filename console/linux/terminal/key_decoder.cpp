// The key decoder: the kitty protocol's, Windows Terminal's and the legacy forms, characters
// through the layout.
#include "console/linux/terminal/key_decoder.h"

#include "console/linux/terminal/win32_input.h"

namespace {

// The key that types a character, and the modifiers (kMod bits) it needs there.
struct CharacterKey {
    uint8_t key;
    uint8_t modifiers;
};

// The key of a printable ASCII character (0x20-0x7E) on a US PC keyboard.
CharacterKey us_character_key(uint8_t c) {
    // Keys of the digit row, '1' to '0', and the characters Shift gives on them.
    static const char kDigits[] = "1234567890";
    static const char kShiftedDigits[] = "!@#$%^&*()";
    // Letters in alphabetical order: their scan codes.
    static const uint8_t kLetterKeys[26] = {
        kKeyA, kKeyB, kKeyC, kKeyD, kKeyE, kKeyF, kKeyG, kKeyH, kKeyI, kKeyJ, kKeyK, kKeyL, kKeyM,
        kKeyN, kKeyO, kKeyP, kKeyQ, kKeyR, kKeyS, kKeyT, kKeyU, kKeyV, kKeyW, kKeyX, kKeyY, kKeyZ};
    // Punctuation: plain, shifted, scan code.
    struct Punctuation {
        char plain;
        char shifted;
        uint8_t key;
    };
    static const Punctuation kPunctuation[] = {
        {'-', '_', kKeyMinus},        {'=', '+', kKeyEquals},     {'[', '{', kKeyLeftBracket},
        {']', '}', kKeyRightBracket}, {';', ':', kKeySemicolon},  {'\'', '"', kKeyApostrophe},
        {'`', '~', kKeyGrave},        {'\\', '|', kKeyBackslash}, {',', '<', kKeyComma},
        {'.', '>', kKeyPeriod},       {'/', '?', kKeySlash},
    };
    if (c >= 'a' && c <= 'z') {
        return {kLetterKeys[c - 'a'], 0};
    }
    if (c >= 'A' && c <= 'Z') {
        return {kLetterKeys[c - 'A'], kModShift};
    }
    if (c == ' ') {
        return {kKeySpace, 0};
    }
    for (int i = 0; i < 10; ++i) {
        if (c == kDigits[i]) {
            return {uint8_t(kKey1 + i), 0};
        }
        if (c == kShiftedDigits[i]) {
            return {uint8_t(kKey1 + i), kModShift};
        }
    }
    for (const Punctuation& p : kPunctuation) {
        if (c == p.plain) {
            return {p.key, 0};
        }
        if (c == p.shifted) {
            return {p.key, kModShift};
        }
    }
    return {kKeyNone, 0};
}

// The key of a character (Unicode) typed on `layout`: its place there, with Shift for the
// Shift levels and Alt for the AltGr ones (the PC BIOS counts the right Alt key as Alt);
// an ASCII character that the layout does not have, at its US place.
CharacterKey character_key(uint32_t c, const KeyboardLayout& layout) {
    const LayoutKey k = layout_key(layout, c);
    if (k.key != 0) {
        return {k.key, uint8_t(((k.level & kLevelShift) ? kModShift : 0) |
                               ((k.level & kLevelAltGr) ? kModAlt : 0))};
    }
    return c >= 0x20 && c < 0x7F ? us_character_key(uint8_t(c)) : CharacterKey{kKeyNone, 0};
}

DecodedInput event_of(size_t length, uint8_t key, uint8_t modifiers,
                      KeyAction action = KeyAction::kPress) {
    return DecodedInput{length, true, KeyEvent{key, modifiers, action}, false};
}

DecodedInput no_event(size_t length) {
    return DecodedInput{length, false, KeyEvent{}, false};
}

// A single byte below 0x80 other than ESC. The plain key wins where a control byte is
// also a Ctrl combination (0x09 Tab, 0x0D Enter, 0x7F Backspace); 0x08 is Ctrl+H. The
// bytes Ctrl gives with punctuation are at the US places of that punctuation.
DecodedInput decode_byte(uint8_t c, const KeyboardLayout& layout) {
    switch (c) {
        case 0x09:
            return event_of(1, kKeyTab, 0);
        case 0x0D:
            return event_of(1, kKeyEnter, 0);
        case 0x7F:
            return event_of(1, kKeyBackspace, 0);
        case 0x00:  // Ctrl+@, the @ being Shift+2
            return event_of(1, kKey2, kModCtrl);
        case 0x1C:
            return event_of(1, kKeyBackslash, kModCtrl);
        case 0x1D:
            return event_of(1, kKeyRightBracket, kModCtrl);
        case 0x1E:  // Ctrl+^, the ^ being Shift+6
            return event_of(1, kKey6, kModCtrl);
        case 0x1F:  // Ctrl+_, the _ being Shift+-
            return event_of(1, kKeyMinus, kModCtrl);
        default:
            break;
    }
    if (c < 0x20) {
        return event_of(1, character_key(uint32_t('a' + c - 1), layout).key, kModCtrl);
    }
    const CharacterKey k = character_key(c, layout);
    if (k.key == kKeyNone) {
        return no_event(1);
    }
    return event_of(1, k.key, k.modifiers);
}

// Well-formed UTF-8 (the Unicode standard's table of byte sequences): the length a first
// byte announces, and the range its second byte must fall in. Other continuation bytes are
// 0x80-0xBF. Length 0: the byte cannot start a sequence.
struct Utf8Start {
    uint8_t length;
    uint8_t second_low;
    uint8_t second_high;
};

Utf8Start utf8_start(uint8_t c) {
    if (c >= 0xC2 && c <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (c == 0xE0) {
        return {3, 0xA0, 0xBF};  // no overlong forms
    }
    if (c == 0xED) {
        return {3, 0x80, 0x9F};  // no surrogates
    }
    if (c >= 0xE1 && c <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (c == 0xF0) {
        return {4, 0x90, 0xBF};  // no overlong forms
    }
    if (c >= 0xF1 && c <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (c == 0xF4) {
        return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    }
    return {0, 0, 0};
}

// A character of two to four bytes is the key that types it on `layout`, or no key. A byte
// that cannot start one, or a start cut short by a byte that cannot continue it, is dropped
// alone, so the byte that broke it is decoded afresh.
DecodedInput decode_utf8(const uint8_t* bytes, size_t length, bool complete,
                         const KeyboardLayout& layout) {
    const Utf8Start start = utf8_start(bytes[0]);
    if (start.length == 0) {
        return no_event(1);
    }
    for (size_t i = 1; i < start.length; ++i) {
        if (i == length) {
            return complete ? no_event(1) : no_event(0);
        }
        const uint8_t low = i == 1 ? start.second_low : 0x80;
        const uint8_t high = i == 1 ? start.second_high : 0xBF;
        if (bytes[i] < low || bytes[i] > high) {
            return no_event(1);
        }
    }
    // The first byte's value bits, then six from each continuation byte.
    static const uint8_t kFirstByteBits[5] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t character = bytes[0] & kFirstByteBits[start.length];
    for (size_t i = 1; i < start.length; ++i) {
        character = (character << 6) | (bytes[i] & 0x3F);
    }
    const CharacterKey k = character_key(character, layout);
    return k.key == kKeyNone ? no_event(start.length) : event_of(start.length, k.key, k.modifiers);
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

// The key of a kitty (or xterm formatOtherKeys / modifyOtherKeys) key code, a character
// typed on `layout` or a functional key, with Shift added for an upper-case letter or a
// shifted character.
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

// Keys of the legacy `CSI number ~` form.
uint8_t tilde_key(uint32_t number) {
    switch (number) {
        case 1:
        case 7:
            return kKeyHome;
        case 2:
            return kKeyInsert;
        case 3:
            return kKeyDelete;
        case 4:
        case 8:
            return kKeyEnd;
        case 5:
            return kKeyPageUp;
        case 6:
            return kKeyPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return uint8_t(kKeyF1 + number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return uint8_t(kKeyF1 + 5 + number - 17);
        case 23:
            return kKeyF11;
        case 24:
            return kKeyF12;
        default:
            return kKeyNone;
    }
}

// Keys of a letter final byte, in CSI (`CSI 1;m A`) and SS3 (`ESC O A`) forms alike.
uint8_t letter_final_key(uint8_t final) {
    switch (final) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'C':
            return kKeyRight;
        case 'D':
            return kKeyLeft;
        case 'E':
            return kKeyKeypad5;
        case 'F':
            return kKeyEnd;
        case 'H':
            return kKeyHome;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return uint8_t(kKeyF1 + final - 'P');
        default:
            return kKeyNone;
    }
}

// Keys of the application keypad (`ESC O final`), DECKPAM.
uint8_t keypad_final_key(uint8_t final) {
    switch (final) {
        case 'j':
            return kKeyKeypadMultiply;
        case 'k':
            return kKeyKeypadPlus;
        case 'm':
            return kKeyKeypadMinus;
        case 'o':
            return kKeySlash;
        case 'M':
            return kKeyEnter;
        case 'n':
            return kKeyDelete;
        default:
            break;
    }
    // 'p'-'y': keypad 0-9.
    static const uint8_t kKeypadDigits[10] = {kKeyInsert, kKeyEnd,     kKeyDown,  kKeyPageDown,
                                              kKeyLeft,   kKeyKeypad5, kKeyRight, kKeyHome,
                                              kKeyUp,     kKeyPageUp};
    if (final >= 'p' && final <= 'y') {
        return kKeypadDigits[final - 'p'];
    }
    return kKeyNone;
}

// The numeric fields of a CSI sequence: up to 4 fields separated by ';', each with up to
// 3 sub-fields separated by ':'. A missing number is 0.
struct CsiFields {
    uint32_t value[4][3];
    int count;
};

CsiFields parse_fields(const uint8_t* p, size_t n) {
    CsiFields f = {};
    f.count = n > 0 ? 1 : 0;
    int field = 0;
    int sub = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == ';') {
            if (field < 3) {
                ++field;
                f.count = field + 1;
            }
            sub = 0;
        } else if (c == ':') {
            if (sub < 2) {
                ++sub;
            }
        } else if (c >= '0' && c <= '9') {
            uint32_t& v = f.value[field][sub];
            if (v < 100000000) {
                v = v * 10 + (c - '0');
            }
        }
    }
    return f;
}

// Modifier bits from a modifier field (1 + bits; 0 or missing means none). Super, hyper
// and meta are dropped: the PC has none of them.
uint8_t modifiers_of(uint32_t field) {
    const uint32_t bits = field > 0 ? field - 1 : 0;
    return uint8_t(bits & (kModShift | kModAlt | kModCtrl | kModCapsLock | kModNumLock));
}

KeyAction action_of(uint32_t field) {
    switch (field) {
        case 2:
            return KeyAction::kRepeat;
        case 3:
            return KeyAction::kRelease;
        default:
            return KeyAction::kPress;
    }
}

DecodedInput key_with(size_t length, CharacterKey k, uint32_t modifier_field,
                      uint32_t action_field) {
    if (k.key == kKeyNone) {
        return no_event(length);
    }
    const uint8_t modifiers = uint8_t(modifiers_of(modifier_field) | k.modifiers);
    return event_of(length, k.key, modifiers, action_of(action_field));
}

// True for a complete CSI sequence of `length` bytes that a terminal sends in reply to a
// query (a private parameter prefix), never for a key.
bool is_terminal_reply(const uint8_t* bytes, size_t length) {
    return length >= 4 && bytes[0] == kEscape && bytes[1] == '[' &&
           (bytes[2] == '?' || bytes[2] == '>' || bytes[2] == '<' || bytes[2] == '=') &&
           bytes[length - 1] >= 0x40 && bytes[length - 1] <= 0x7E;
}

// A complete CSI sequence of `length` bytes: ESC [, parameter bytes p[0..n), final byte.
// A kitty key event's base-layout key (`CSI code : shifted : base ; ...`) is the key's
// place named by the US layout: it wins over the key code, which follows the user's layout.
DecodedInput decode_csi(const uint8_t* p, size_t n, uint8_t final, size_t length,
                        const KeyboardLayout& layout) {
    if (n > 0 && (p[0] == '?' || p[0] == '>' || p[0] == '<' || p[0] == '=')) {
        return no_event(length);  // a reply to a query, not a key
    }
    if (final == '_') {  // a Windows Terminal key record
        const Win32Key k = decode_win32_key(p, n);
        return DecodedInput{length, k.has_event, k.has_event ? k.event : KeyEvent{}, k.enhanced};
    }
    const CsiFields f = parse_fields(p, n);
    if (final == 'u') {
        const uint32_t base = f.value[0][2];
        const CharacterKey k =
            base != 0 ? code_key(base, kUsLayout) : code_key(f.value[0][0], layout);
        return key_with(length, k, f.value[1][0], f.value[1][1]);
    }
    if (final == '~') {
        if (f.value[0][0] == 27) {  // modifyOtherKeys: CSI 27 ; modifiers ; code ~
            return key_with(length, code_key(f.value[2][0], layout), f.value[1][0], 1);
        }
        return key_with(length, CharacterKey{tilde_key(f.value[0][0]), 0}, f.value[1][0],
                        f.value[1][1]);
    }
    if (final == 'Z') {  // back tab
        return key_with(length, CharacterKey{kKeyTab, kModShift}, f.value[1][0], f.value[1][1]);
    }
    // Letter finals carry no number but 1 before the modifiers; any other number is a
    // report (a cursor position ends in R like F3 does).
    if (f.value[0][0] > 1) {
        return no_event(length);
    }
    return key_with(length, CharacterKey{letter_final_key(final), 0}, f.value[1][0], f.value[1][1]);
}

// Parameter and intermediate bytes (0x20-0x3F) of a CSI sequence: the index of the first
// other byte after ESC [, or `length` when the bytes end first.
size_t csi_parameters_end(const uint8_t* bytes, size_t length) {
    size_t end = 2;
    while (end < length && bytes[end] >= 0x20 && bytes[end] <= 0x3F) {
        ++end;
    }
    return end;
}

DecodedInput with_alt(DecodedInput inner) {
    inner.length += 1;
    inner.event.modifiers |= kModAlt;
    return inner;
}

// ESC [ and what follows, `length` >= 2: the Linux console's F1-F5 (ESC [ [ A-E) or a CSI
// sequence; ESC [ cut short is Alt+[.
DecodedInput decode_escape_bracket(const uint8_t* bytes, size_t length, bool complete,
                                   const KeyboardLayout& layout) {
    if (length >= 3 && bytes[2] == '[') {
        if (length == 3) {
            return complete ? no_event(3) : no_event(0);
        }
        const uint8_t f = bytes[3];
        if (f == kEscape) {
            return no_event(3);  // broken by the next key's ESC
        }
        return f >= 'A' && f <= 'E' ? event_of(4, uint8_t(kKeyF1 + f - 'A'), 0) : no_event(4);
    }
    const size_t end = csi_parameters_end(bytes, length);
    if (end == length && !complete) {
        return no_event(0);
    }
    if (end == length || bytes[end] > 0x7E || bytes[end] < 0x40) {
        // Cut short, or broken by a byte that cannot end it: ESC [ alone is Alt+[, a
        // longer start is dropped and the byte that broke it decoded next.
        return end == 2 ? with_alt(decode_byte('[', layout)) : no_event(end);
    }
    return decode_csi(bytes + 2, end - 2, bytes[end], end + 1, layout);
}

// ESC O and what follows, `length` >= 2: SS3, with optional numbers before the final byte: a
// modifier alone (`ESC O 2 P`) or a key number and a modifier (`ESC O 1;2 P`, `ESC O 0;2 m`);
// ESC O cut short is Alt+O.
DecodedInput decode_ss3(const uint8_t* bytes, size_t length, bool complete,
                        const KeyboardLayout& layout) {
    size_t i = 2;
    while (i < length && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        ++i;
    }
    if (i == length) {
        if (!complete) {
            return no_event(0);
        }
        return length == 2 ? with_alt(decode_byte('O', layout)) : no_event(length);
    }
    const uint8_t final = bytes[i];
    if (final < 0x40 || final > 0x7E) {
        return i == 2 ? with_alt(decode_byte('O', layout)) : no_event(i);
    }
    const CsiFields f = parse_fields(bytes + 2, i - 2);
    const uint32_t modifier_field = f.count > 1 ? f.value[f.count - 1][0] : f.value[0][0];
    uint8_t key = letter_final_key(final);
    if (key == kKeyNone) {
        key = keypad_final_key(final);
    }
    return key_with(i + 1, CharacterKey{key, 0}, modifier_field, 1);
}

// ESC then a non-ASCII character, `length` >= 2: Alt with its key where the layout has one
// (waiting for the rest of it), otherwise Esc alone.
DecodedInput decode_escape_character(const uint8_t* bytes, size_t length, bool complete,
                                     const KeyboardLayout& layout) {
    if (layout.levels[0] != nullptr) {
        const DecodedInput inner = decode_utf8(bytes + 1, length - 1, complete, layout);
        if (inner.length == 0) {
            return inner;
        }
        if (inner.has_event) {
            return with_alt(inner);
        }
    }
    return event_of(1, kKeyEsc, 0);
}

// One ESC and what follows it, `length` >= 1, the second byte not ESC (decode_key takes
// ESC ESC apart first), so no call goes deeper than one sequence.
DecodedInput decode_escape(const uint8_t* bytes, size_t length, bool complete,
                           const KeyboardLayout& layout) {
    if (length == 1) {
        return complete ? event_of(1, kKeyEsc, 0) : no_event(0);
    }
    const uint8_t second = bytes[1];
    if (second == '[') {
        return decode_escape_bracket(bytes, length, complete, layout);
    }
    if (second == 'O') {
        return decode_ss3(bytes, length, complete, layout);
    }
    if (second >= 0x80) {
        return decode_escape_character(bytes, length, complete, layout);
    }
    return with_alt(decode_byte(second, layout));
}

}  // namespace

DecodedInput decode_key(const uint8_t* bytes, size_t length, bool complete,
                        const KeyboardLayout& layout) {
    const uint8_t first = bytes[0];
    if (first != kEscape) {
        return first < 0x80 ? decode_byte(first, layout)
                            : decode_utf8(bytes, length, complete, layout);
    }
    if (length == 1 || bytes[1] != kEscape) {
        return decode_escape(bytes, length, complete, layout);
    }
    // ESC ESC: Alt+Esc, or Alt with the sequence that the second ESC starts. A third ESC
    // begins the next key, so a run of ESC bytes is a run of Alt+Esc.
    if (length == 2) {
        return complete ? event_of(2, kKeyEsc, kModAlt) : no_event(0);
    }
    if (bytes[2] == kEscape) {
        return event_of(2, kKeyEsc, kModAlt);
    }
    const DecodedInput inner = decode_escape(bytes + 1, length - 1, complete, layout);
    if (inner.length == 0) {
        return inner;
    }
    if (is_terminal_reply(bytes + 1, inner.length)) {
        return event_of(1, kKeyEsc, 0);  // Esc, then a reply that came within the Esc delay
    }
    return inner.has_event ? with_alt(inner) : no_event(inner.length + 1);
}

size_t input_noise_length(const uint8_t* bytes, size_t length) {
    if (length <= kPendingInputLimit) {
        return 0;
    }
    size_t last_escape = length;
    while (last_escape > 0 && bytes[last_escape - 1] != kEscape) {
        --last_escape;
    }
    if (last_escape == 0) {
        return length;  // no ESC at all
    }
    --last_escape;
    return length - last_escape > kPendingInputLimit ? length : last_escape;
}
