// The PC's 80x25 text screen as pixels, the way a VGA shows it: 9x16 cells in a code page 437
// font, the ninth column repeating the eighth for the line-drawing characters C0h-DFh (so
// that frames join), the PC's 16 colours with bit 7 of an attribute as a bright background.
// A pure function over the cells and the font, for the page's canvas.
#pragma once

#include <stdint.h>

#include "console/web/cp437_font.h"

constexpr int kCellPixelWidth = 9;
constexpr int kCellPixelHeight = 16;
constexpr int kScreenPixelWidth = 80 * kCellPixelWidth;    // 720
constexpr int kScreenPixelHeight = 25 * kCellPixelHeight;  // 400

// The PC's text colours 0-15 (console/pc_palette) as canvas pixels: RGBA bytes, read as
// little-endian 32-bit words (0xAABBGGRR).
extern const uint32_t* const kCanvasPalette;

// Draws all 2000 cells of PC text memory `cells` (character then attribute, row 0 first) into
// `pixels`, kScreenPixelWidth x kScreenPixelHeight words, row after row, with the 256 glyphs
// of `font` (kGlyphBytes each). The cursor is not drawn here.
void render_text_screen(const uint8_t* cells, const uint8_t* font, uint32_t* pixels);
