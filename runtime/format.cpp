#include "runtime/format.h"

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

void put_decimal(Output* out, int32_t value) {
    // Works on the magnitude as unsigned so that the most negative value prints too.
    uint32_t magnitude = value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    if (value < 0) {
        put_char(out, '-');
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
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
        if (*p == 'l') {
            ++p;
        }
        switch (*p) {
            case 's':
                put_string(&out, va_arg(args, const char*));
                break;
            case 'd':
                put_decimal(&out, va_arg(args, int32_t));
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
