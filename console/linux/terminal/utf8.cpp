// UTF-8 validation and decoding.
#include "console/linux/terminal/utf8.h"

namespace {

// The length a first byte announces, and the range its second byte must fall in. Other
// continuation bytes are 0x80-0xBF. Length 0: the byte cannot start a sequence.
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

constexpr Utf8Character kDroppedByte = {1, false, 0};

}  // namespace

Utf8Character read_utf8(const uint8_t* bytes, size_t length, bool complete) {
    const Utf8Start start = utf8_start(bytes[0]);
    if (start.length == 0) {
        return kDroppedByte;
    }
    for (size_t i = 1; i < start.length; ++i) {
        if (i == length) {
            return complete ? kDroppedByte : Utf8Character{0, false, 0};
        }
        const uint8_t low = i == 1 ? start.second_low : 0x80;
        const uint8_t high = i == 1 ? start.second_high : 0xBF;
        if (bytes[i] < low || bytes[i] > high) {
            return kDroppedByte;
        }
    }
    // The first byte's value bits, then six from each continuation byte.
    static const uint8_t kFirstByteBits[5] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t character = bytes[0] & kFirstByteBits[start.length];
    for (size_t i = 1; i < start.length; ++i) {
        character = (character << 6) | (bytes[i] & 0x3F);
    }
    return Utf8Character{start.length, true, character};
}
