// The key decoder: escape framing and the Esc-delay rule, over the forms of the kitty protocol,
// Windows Terminal and the legacy terminals; characters through the layout.
#include "console/linux/terminal/key_decoder.h"

#include "console/linux/terminal/character_keys.h"
#include "console/linux/terminal/kitty_keys.h"
#include "console/linux/terminal/legacy_keys.h"
#include "console/linux/terminal/utf8.h"
#include "console/linux/terminal/win32_input.h"

namespace {

DecodedInput event_of(size_t length, uint8_t key, uint8_t modifiers,
                      KeyAction action = KeyAction::kPress) {
    return DecodedInput{length, true, KeyEvent{key, modifiers, uint8_t(action)}};
}

DecodedInput no_event(size_t length) {
    return DecodedInput{length, false, KeyEvent{}};
}

// A single byte below 0x80 other than ESC (byte_key).
DecodedInput decode_byte(uint8_t c, const KeyboardLayout& layout) {
    const CharacterKey k = byte_key(c, layout);
    if (k.key == kKeyNone) {
        return no_event(1);
    }
    return event_of(1, k.key, k.modifiers);
}

// A character of two to four bytes is the key that types it on `layout`, or no key. A byte
// that cannot start one, or a start cut short by a byte that cannot continue it, is dropped
// alone, so the byte that broke it is decoded afresh.
DecodedInput decode_utf8(const uint8_t* bytes, size_t length, bool complete,
                         const KeyboardLayout& layout) {
    const Utf8Character c = read_utf8(bytes, length, complete);
    if (!c.valid) {
        return no_event(c.length);
    }
    const CharacterKey k = character_key(c.character, layout);
    return k.key == kKeyNone ? no_event(c.length) : event_of(c.length, k.key, k.modifiers);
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

// The private parameter prefixes (`? > < =`) that start the parameters of a terminal's reply
// to a query, never a key's.
bool is_reply_prefix(uint8_t c) {
    return c == '?' || c == '>' || c == '<' || c == '=';
}

// True for a complete CSI sequence of `length` bytes that a terminal sends in reply to a
// query, never for a key.
bool is_terminal_reply(const uint8_t* bytes, size_t length) {
    return length >= 4 && bytes[0] == kEscape && bytes[1] == '[' && is_reply_prefix(bytes[2]) &&
           bytes[length - 1] >= 0x40 && bytes[length - 1] <= 0x7E;
}

// A complete CSI sequence of `length` bytes: ESC [, parameter bytes p[0..n), final byte:
// a kitty key event (`u`, kitty_key), a Windows Terminal key record (`_`), or a legacy form.
DecodedInput decode_csi(const uint8_t* p, size_t n, uint8_t final, size_t length,
                        const KeyboardLayout& layout) {
    if (n > 0 && is_reply_prefix(p[0])) {
        return no_event(length);  // a reply to a query, not a key
    }
    if (final == '_') {  // a Windows Terminal key record
        const Win32Key k = decode_win32_key(p, n);
        return DecodedInput{length, k.has_event, k.has_event ? k.event : KeyEvent{}};
    }
    const CsiFields f = parse_fields(p, n);
    if (final == 'u') {
        const CharacterKey k = kitty_key(f.value[0][0], f.value[0][2], layout);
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
