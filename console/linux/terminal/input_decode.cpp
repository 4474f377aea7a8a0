// The decode loop.
#include "console/linux/terminal/input_decode.h"

size_t decode_terminal_input(const uint8_t* bytes, size_t length, bool complete,
                             const KeyboardLayout& layout, std::vector<KeyboardInput>& out) {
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
            out.push_back(KeyboardInput{decoded.has_event, decoded.event, uint8_t(answer)});
        }
    }
    return used;
}
