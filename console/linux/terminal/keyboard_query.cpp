// The keyboard protocol query's answers and its state.
#include "console/linux/terminal/keyboard_query.h"

#include "console/linux/terminal/key_decoder.h"
#include "console/linux/terminal/win32_input.h"

namespace {

// The length of `ESC [ ?` and the parameter bytes (digits, ';' and ':') after it, or 0 when
// `bytes` do not start that way.
size_t answer_prefix_length(const uint8_t* bytes, size_t length) {
    if (length < 3 || bytes[0] != kEscape || bytes[1] != '[' || bytes[2] != '?') {
        return 0;
    }
    size_t end = 3;
    while (end < length &&
           ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == ':')) {
        ++end;
    }
    return end;
}

// The mode answer's parameters `p[0..n)` (after `ESC [ ?`, before `$ y`): 9001 ; 1 or 2.
bool knows_win32_input_mode(const uint8_t* p, size_t n) {
    uint32_t mode = 0;
    size_t i = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9' && mode <= kWin32InputMode) {
        mode = mode * 10 + (p[i++] - '0');
    }
    return mode == kWin32InputMode && n == i + 2 && p[i] == ';' &&
           (p[i + 1] == '1' || p[i + 1] == '2');
}

// The protocol once the attributes answer or the wait has ended the asking.
KeyboardProtocol decided_protocol(const KeyboardQuery& query) {
    if (query.win32_known) {
        return KeyboardProtocol::kWin32;
    }
    return query.flags_answered ? KeyboardProtocol::kKitty : KeyboardProtocol::kLegacy;
}

}  // namespace

KeyboardQuery keyboard_query_sent() {
    return KeyboardQuery{KeyboardProtocol::kUndecided, false, false};
}

QueryAnswer query_answer_of(const uint8_t* bytes, size_t length) {
    const size_t end = answer_prefix_length(bytes, length);
    if (end != 0 && end + 2 == length && bytes[end] == '$' && bytes[end + 1] == 'y') {
        return knows_win32_input_mode(bytes + 3, end - 3) ? QueryAnswer::kWin32InputMode
                                                          : QueryAnswer::kNone;
    }
    if (end == 0 || end + 1 != length) {
        return QueryAnswer::kNone;
    }
    switch (bytes[end]) {
        case 'u':
            return QueryAnswer::kKeyboardFlags;
        case 'c':
            return QueryAnswer::kDeviceAttributes;
        default:
            return QueryAnswer::kNone;
    }
}

KeyboardQuery after_answer(KeyboardQuery query, QueryAnswer answer) {
    if (query.protocol != KeyboardProtocol::kUndecided) {
        return query;
    }
    switch (answer) {
        case QueryAnswer::kKeyboardFlags:
            query.flags_answered = true;
            break;
        case QueryAnswer::kWin32InputMode:
            query.win32_known = true;
            break;
        case QueryAnswer::kDeviceAttributes:
            query.protocol = decided_protocol(query);
            break;
        case QueryAnswer::kNone:
            break;
    }
    return query;
}

KeyboardQuery after_time(KeyboardQuery query, long elapsed_ms) {
    if (query.protocol == KeyboardProtocol::kUndecided && elapsed_ms >= kQueryWaitMs) {
        query.protocol = decided_protocol(query);
    }
    return query;
}

int query_wait_left_ms(KeyboardQuery query, long elapsed_ms) {
    if (query.protocol != KeyboardProtocol::kUndecided) {
        return -1;
    }
    return elapsed_ms >= kQueryWaitMs ? 0 : int(kQueryWaitMs - elapsed_ms);
}

bool holds_answer_start(KeyboardQuery query, const uint8_t* bytes, size_t length) {
    if (query.protocol != KeyboardProtocol::kUndecided) {
        return false;
    }
    const size_t end = answer_prefix_length(bytes, length);
    return end != 0 && (end == length || (end + 1 == length && bytes[end] == '$'));
}
