// Text cells to pixels; see text_pixels.h.
#include "console/web/text_pixels.h"

#include "console/pc_palette.h"
#include "console/screen_buffer.h"

namespace {

// The characters whose ninth pixel column repeats the eighth: the line drawing ones.
constexpr uint8_t kLineGraphicsFirst = 0xC0;
constexpr uint8_t kLineGraphicsLast = 0xDF;

// A struct around the array lets a constexpr function build and return the whole palette by value,
// so the table is made at compile time.
struct CanvasColours {
    uint32_t words[kPcColourCount];
};

// An opaque canvas pixel of an 0xRRGGBB colour.
constexpr uint32_t canvas_pixel(uint32_t rgb) {
    // Swaps red and blue and sets alpha: 0x123456 becomes 0xFF563412, whose little-endian bytes
    // are 12 34 56 FF, red first as the canvas reads them.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

constexpr CanvasColours canvas_colours() {
    CanvasColours colours = {};
    for (int colour = 0; colour < kPcColourCount; ++colour) {
        colours.words[colour] = canvas_pixel(kPcColours[colour]);
    }
    return colours;
}

constexpr CanvasColours kCanvasColours = canvas_colours();

}  // namespace

const uint32_t* const kCanvasPalette = kCanvasColours.words;

void render_text_screen(const uint8_t* cells, const uint8_t* font, uint32_t* pixels) {
    for (int cell = 0; cell < kScreenCells; ++cell) {
        const uint8_t character = cells[cell * 2];
        const uint8_t attribute = cells[cell * 2 + 1];
        // The low nibble is the foreground and the high nibble the background, both 0-15:
        // attribute 0x1E gives foreground 14 on background 1, and bit 7 picks a bright background
        // rather than blinking.
        const uint32_t foreground = kCanvasPalette[attribute & 0x0F];
        const uint32_t background = kCanvasPalette[attribute >> 4];
        const bool ninth_repeats =
            character >= kLineGraphicsFirst && character <= kLineGraphicsLast;
        const uint8_t* glyph = font + character * kGlyphBytes;
        // The cell's top-left pixel: cell 81 is row 1, column 1, so 1*16*720 + 1*9 = 11529.
        uint32_t* pixel = pixels + (cell / kScreenColumns) * kCellPixelHeight * kScreenPixelWidth +
                          (cell % kScreenColumns) * kCellPixelWidth;
        for (int line = 0; line < kCellPixelHeight; ++line, pixel += kScreenPixelWidth) {
            const uint8_t bits = glyph[line];
            // Bit 7 of the glyph byte is the leftmost pixel.
            for (int x = 0; x < 8; ++x) {
                pixel[x] = (bits & (0x80 >> x)) ? foreground : background;
            }
            // Column nine is background except for C0h-DFh, where it copies bit 0, the eighth
            // column.
            pixel[8] = ninth_repeats && (bits & 0x01) ? foreground : background;
        }
    }
}
