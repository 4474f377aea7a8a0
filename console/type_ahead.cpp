// The type-ahead buffer: a ring of kTypeAheadRoom words.
#include "console/type_ahead.h"

bool type_ahead_put(TypeAhead& buffer, const BiosKey& key) {
    // A full ring drops the new key rather than overwrite the oldest.
    if (!key.is_key || buffer.count == kTypeAheadRoom) {
        return false;
    }
    // The slot after the newest, wrapping round: first 13 with count 4 gives (13 + 4) % 15 = 2.
    const uint8_t at = uint8_t((buffer.first + buffer.count) % kTypeAheadRoom);
    buffer.words[at] = key.word;
    buffer.shift_bytes[at] = key.shift_byte;
    ++buffer.count;
    return true;
}

void type_ahead_drop(TypeAhead& buffer) {
    buffer.count = 0;
}

bool type_ahead_waiting(const TypeAhead& buffer) {
    return buffer.count != 0;
}

uint16_t type_ahead_take(TypeAhead& buffer) {
    const uint16_t word = buffer.words[buffer.first];
    buffer.shift_byte_read = buffer.shift_bytes[buffer.first];
    // The oldest moves on round the ring, 14 wrapping to 0, and one fewer waits.
    buffer.first = uint8_t((buffer.first + 1) % kTypeAheadRoom);
    --buffer.count;
    return word;
}
