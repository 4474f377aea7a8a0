// The keyboard protocol query's answers and its state.
#include "console/linux/terminal/keyboard_query.h"

#include "console/linux/terminal/key_decoder.h"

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

}  // namespace

KeyboardQuery keyboard_query_sent() {
    return KeyboardQuery{KeyboardProtocol::kUndecided, false};
}

QueryAnswer query_answer_of(const uint8_t* bytes, size_t length) {
    const size_t end = answer_prefix_length(bytes, length);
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
        case QueryAnswer::kDeviceAttributes:
            query.protocol =
                query.flags_answered ? KeyboardProtocol::kKitty : KeyboardProtocol::kLegacy;
            break;
        case QueryAnswer::kNone:
            break;
    }
    return query;
}

KeyboardQuery after_time(KeyboardQuery query, long elapsed_ms) {
    if (query.protocol == KeyboardProtocol::kUndecided && elapsed_ms >= kQueryWaitMs) {
        query.protocol =
            query.flags_answered ? KeyboardProtocol::kKitty : KeyboardProtocol::kLegacy;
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
    return query.protocol == KeyboardProtocol::kUndecided &&
           answer_prefix_length(bytes, length) == length;
}
