// Code page 437 characters as the Unicode glyphs a PC shows for them.
#pragma once

#include <stdint.h>

#include <string>

// The glyph of each code 0-255 as a Unicode code point. Code 0 shows as a blank and 0xFF
// as a no-break space, as on the PC screen.
extern const char16_t Cp437Glyphs[256];

// Appends the UTF-8 form of a code point below 0x10000.
void append_utf8(std::string& out, char16_t code_point);
