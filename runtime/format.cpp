// The small formatter of format.h; its numbers are printed with 32-bit arithmetic only.
#include "runtime/format.h"

#include <string.h>

namespace {

// Output cursor over a bounded buffer; keeps room for the NUL.
struct Output {
    char* buffer;
    int capacity;
    int length;
};

void put_char(Output* out, char c) {
    if (out->length < out->capacity - 1) {
        out->buffer[out->length++] = c;
    }
}

void put_string(Output* out, const char* text) {
    while (*text != 0) {
        put_char(out, *text++);
    }
}

// A 64-bit magnitude is divided by 10 in 16-bit pieces with 32-bit arithmetic only: the
// DOS build has no 64-bit division. Both builds are little-endian: piece 0 is the lowest.
const int kPieces = 4;
const int kPieceBits = 16;
const int kLongestDecimal = 20;  // digits of the largest 64-bit magnitude

void put_decimal(Output* out, int64_t value) {
    // Works on the magnitude as unsigned so that the most negative value prints too.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    if (value < 0) {
        put_char(out, '-');
    }
    uint16_t pieces[kPieces];
    memcpy(pieces, &magnitude, sizeof pieces);
    char digits[kLongestDecimal];
    int count = 0;
    uint16_t left;
    do {
        uint32_t remainder = 0;
        left = 0;
        for (int i = kPieces - 1; i >= 0; --i) {
            const uint32_t part = (remainder << kPieceBits) | pieces[i];
            pieces[i] = uint16_t(part / 10);
            remainder = part % 10;
            left |= pieces[i];
        }
        digits[count++] = char('0' + remainder);
    } while (left != 0);
    while (count > 0) {
        put_char(out, digits[--count]);
    }
}

}  // namespace

int format_text(char* buffer, int capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = format_text_list(buffer, capacity, format, args);
    va_end(args);
    return length;
}

int format_text_list(char* buffer, int capacity, const char* format, va_list args) {
    Output out = {buffer, capacity, 0};
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            put_char(&out, *p);
            continue;
        }
        ++p;
        int longs = 0;
        while (*p == 'l') {
            ++longs;
            ++p;
        }
        switch (*p) {
            case 's':
                put_string(&out, va_arg(args, const char*));
                break;
            case 'd':
                put_decimal(&out, longs >= 2 ? va_arg(args, int64_t) : va_arg(args, int32_t));
                break;
            case '%':
                put_char(&out, '%');
                break;
            case 0:
                --p;
                break;
            default:
                put_char(&out, '%');
                put_char(&out, *p);
                break;
        }
    }
    out.buffer[out.length] = 0;
    return out.length;
}

int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

bool same_text_any_case(const char* text, int length, const char* name) {
    for (; length > 0; --length, ++text, ++name) {
        // Equal, or the one letter in its two cases (they differ in bit 5 alone).
        const char small = char(*name | 0x20);
        const char difference = char(*text ^ *name);
        if (*name == 0 || (difference != 0 && (difference != 0x20 || small < 'a' || small > 'z'))) {
            return false;
        }
    }
    return length == 0 && *name == 0;
}
