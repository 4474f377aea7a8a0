// Text cells to pixels; see text_pixels.h.
#include "console/web/text_pixels.h"

#include "console/screen_buffer.h"

namespace {

// The characters whose ninth pixel column repeats the eighth: the line drawing ones.
constexpr uint8_t kLineGraphicsFirst = 0xC0;
constexpr uint8_t kLineGraphicsLast = 0xDF;

}  // namespace

//                                  colour: 0 black ... 15 white
const uint32_t kPcPalette[16] = {
    0xFF000000, 0xFFAA0000, 0xFF00AA00, 0xFFAAAA00, 0xFF0000AA, 0xFFAA00AA, 0xFF0055AA, 0xFFAAAAAA,
    0xFF555555, 0xFFFF5555, 0xFF55FF55, 0xFFFFFF55, 0xFF5555FF, 0xFFFF55FF, 0xFF55FFFF, 0xFFFFFFFF,
};

void render_text_screen(const uint8_t* cells, const uint8_t* font, uint32_t* pixels) {
    for (int cell = 0; cell < kScreenCells; ++cell) {
        const uint8_t character = cells[cell * 2];
        const uint8_t attribute = cells[cell * 2 + 1];
        const uint32_t foreground = kPcPalette[attribute & 0x0F];
        const uint32_t background = kPcPalette[attribute >> 4];
        const bool ninth_repeats =
            character >= kLineGraphicsFirst && character <= kLineGraphicsLast;
        const uint8_t* glyph = font + character * kGlyphBytes;
        uint32_t* pixel = pixels + (cell / kScreenColumns) * kCellPixelHeight * kScreenPixelWidth +
                          (cell % kScreenColumns) * kCellPixelWidth;
        for (int line = 0; line < kCellPixelHeight; ++line, pixel += kScreenPixelWidth) {
            const uint8_t bits = glyph[line];
            for (int x = 0; x < 8; ++x) {
                pixel[x] = (bits & (0x80 >> x)) ? foreground : background;
            }
            pixel[8] = ninth_repeats && (bits & 0x01) ? foreground : background;
        }
    }
}
