// The code page 437 font of the page's screen: 256 glyphs of 8x16 pixels, kGlyphBytes each,
// bit 7 leftmost. Made at build time by tools/make_web_font from Debian's console fonts.
#pragma once

#include <stdint.h>

constexpr int kGlyphBytes = 16;  // a glyph's pixel rows, one byte each, bit 7 leftmost
constexpr int kFontGlyphs = 256;

extern const uint8_t kCp437Font[kFontGlyphs * kGlyphBytes];
