// The decode loop and the flood bound.
#include "console/linux/terminal/input_decode.h"

size_t decode_terminal_input(const uint8_t* bytes, size_t length, bool complete,
                             const KeyboardLayout& layout, std::vector<TerminalInput>& out) {
    size_t used = 0;
    while (used < length) {
        const DecodedInput decoded = decode_key(bytes + used, length - used, complete, layout);
        if (decoded.length == 0) {
            break;
        }
        const QueryAnswer answer =
            decoded.has_event ? QueryAnswer::kNone : query_answer_of(bytes + used, decoded.length);
        used += decoded.length;
        if (decoded.has_event || answer != QueryAnswer::kNone) {
            out.push_back(TerminalInput{decoded.has_event, decoded.event, answer});
        }
    }
    return used;
}

size_t decode_key_code_input(const uint8_t* bytes, size_t length, bool complete,
                             std::vector<ConsoleKeyCode>& out) {
    size_t used = 0;
    while (used < length) {
        const ConsoleKeyCode code = decode_medium_raw(bytes + used, length - used, complete);
        if (code.length == 0) {
            break;
        }
        used += code.length;
        out.push_back(code);
    }
    return used;
}

void add_pending_input(std::vector<uint8_t>& pending, const uint8_t* bytes, size_t count) {
    pending.insert(pending.end(), bytes, bytes + count);
    pending.erase(pending.begin(),
                  pending.begin() + long(input_noise_length(pending.data(), pending.size())));
}
