// UTF-8 for the terminal's glyphs.
#include "console/linux/cp437.h"

void append_utf8(std::string& out, char16_t code_point) {
    const unsigned c = code_point;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
