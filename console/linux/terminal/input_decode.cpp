// The decode loop.
#include "console/linux/terminal/input_decode.h"

#include "console/linux/control_sequences.h"

namespace {

// The grey key whose keypad twin is `key`, or `key` where it has none.
uint8_t grey_key_of(uint8_t key) {
    // Setting kEnhancedKeyBit turns a keypad cursor or editing key into its grey twin; every other
    // key comes back unchanged.
    switch (key) {
        case kKeyHome:
        case kKeyUp:
        case kKeyPageUp:
        case kKeyLeft:
        case kKeyRight:
        case kKeyEnd:
        case kKeyDown:
        case kKeyPageDown:
        case kKeyInsert:
        case kKeyDelete:
            return uint8_t(key | kEnhancedKeyBit);
        default:
            return key;
    }
}

// True for a legacy cursor or editing key form: a CSI sequence ending in a letter or ~.
bool is_legacy_csi_key(const uint8_t* bytes, size_t length) {
    // Leading ESC bytes are skipped, so an Alt form such as ESC ESC [ A counts too; for ESC [ 1 ;
    // 5 A, start is 1, bytes[1] is '[', and final 'A' gives true.
    size_t start = 0;
    while (start < length && bytes[start] == kEscape) {
        ++start;
    }
    // The final must be '~' or an uppercase letter below 'Z', so back tab (CSI Z), kitty's 'u' and
    // Windows Terminal's '_' are left as they are.
    const uint8_t final = bytes[length - 1];
    return start > 0 && start < length && bytes[start] == '[' && length > start + 1 &&
           (final == '~' || (final >= 'A' && final < 'Z'));
}

}  // namespace

size_t decode_terminal_input(const uint8_t* bytes, size_t length, bool complete,
                             const KeyboardLayout& layout, std::vector<KeyboardInput>& out,
                             bool keypad_apart) {
    size_t used = 0;
    while (used < length) {
        DecodedInput decoded = decode_key(bytes + used, length - used, complete, layout);
        // Length 0 means the bytes begin an unfinished sequence; the loop stops and the rest is
        // not counted as used.
        if (decoded.length == 0) {
            break;
        }
        // Only bytes that gave no key event are looked at as an answer to the keyboard query.
        const QueryAnswer answer =
            decoded.has_event ? QueryAnswer::kNone : query_answer_of(bytes + used, decoded.length);
        if (decoded.has_event && keypad_apart && is_legacy_csi_key(bytes + used, decoded.length)) {
            decoded.event.key = grey_key_of(decoded.event.key);
        }
        used += decoded.length;
        // Bytes that gave neither an event nor an answer are used up but append nothing.
        if (decoded.has_event || answer != QueryAnswer::kNone) {
            out.push_back(KeyboardInput{decoded.has_event, decoded.event, uint8_t(answer)});
        }
    }
    return used;
}
