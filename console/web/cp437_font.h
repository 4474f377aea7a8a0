// The code page 437 font of the page's screen: 256 glyphs of 8x16 pixels, kGlyphBytes each
// (console/web/text_pixels.h), bit 7 leftmost. Made at build time by tools/make_web_font
// from Debian's console fonts.
#pragma once

#include <stdint.h>

extern const uint8_t kCp437Font[256 * 16];
