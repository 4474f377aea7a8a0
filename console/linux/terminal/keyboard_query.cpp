// The keyboard protocol query's answers and its state.
#include "console/linux/terminal/keyboard_query.h"

#include <string.h>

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

// The end of the primary device attributes answer.
constexpr char kDeviceAttributesEnd[] = "c";

// True when `tail[0..n)` is `end` whole.
bool is_end(const uint8_t* tail, size_t n, const char* end) {
    return n == strlen(end) && memcmp(tail, end, n) == 0;
}

// The protocol once the attributes answer or the wait has ended the asking.
KeyboardProtocol decided_protocol(const KeyboardQuery& query) {
    for (size_t i = 0; i + 1 < kKeyboardProtocolCount; ++i) {
        if (query.answered & (1u << i)) {
            return kKeyboardProtocols[i].protocol;
        }
    }
    return kKeyboardProtocols[kKeyboardProtocolCount - 1].protocol;
}

}  // namespace

KeyboardQuery keyboard_query_sent() {
    return KeyboardQuery{KeyboardProtocol::kUndecided, 0};
}

QueryAnswer query_answer_of(const uint8_t* bytes, size_t length) {
    const size_t end = answer_prefix_length(bytes, length);
    if (end == 0) {
        return QueryAnswer::kNone;
    }
    const uint8_t* tail = bytes + end;
    const size_t tail_length = length - end;
    if (is_end(tail, tail_length, kDeviceAttributesEnd)) {
        return QueryAnswer::kDeviceAttributes;
    }
    for (const KeyboardProtocolRow& row : kKeyboardProtocols) {
        if (row.answer != QueryAnswer::kNone && is_end(tail, tail_length, row.answer_end) &&
            (row.answer_parameters == nullptr || row.answer_parameters(bytes + 3, end - 3))) {
            return row.answer;
        }
    }
    return QueryAnswer::kNone;
}

KeyboardQuery after_answer(KeyboardQuery query, QueryAnswer answer) {
    if (query.protocol != KeyboardProtocol::kUndecided || answer == QueryAnswer::kNone) {
        return query;
    }
    if (answer == QueryAnswer::kDeviceAttributes) {
        query.protocol = decided_protocol(query);
        return query;
    }
    for (size_t i = 0; i < kKeyboardProtocolCount; ++i) {
        if (kKeyboardProtocols[i].answer == answer) {
            query.answered = uint8_t(query.answered | (1u << i));
        }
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
    if (end == 0) {
        return false;
    }
    // What follows the parameters is a proper start of some answer's end.
    const size_t tail_length = length - end;
    if (tail_length == 0) {
        return true;
    }
    for (const KeyboardProtocolRow& row : kKeyboardProtocols) {
        if (tail_length < strlen(row.answer_end) &&
            memcmp(bytes + end, row.answer_end, tail_length) == 0) {
            return true;
        }
    }
    return false;
}
