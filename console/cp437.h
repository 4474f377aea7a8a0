// Code page 437 characters as the Unicode glyphs a PC shows for them: the one table that each
// host encodes its own way (the terminal as UTF-8, console/linux/cp437; the page as the font
// tools/make_web_font takes from console fonts by these code points).
#pragma once

#include <stdint.h>

// The glyph of each code 0-255 as a Unicode code point. Code 0 shows as a blank and 0xFF
// as a no-break space, as on the PC screen.
extern const uint16_t Cp437Glyphs[256];
