// The page's text screen as pixels: glyph bits in the cell's colours, the ninth column, bright
// backgrounds, and each cell at its place.
#include "console/web/text_pixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/screen_buffer.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFFAA0000;
constexpr uint32_t kYellow = 0xFF55FFFF;
constexpr uint32_t kLightGrey = 0xFFAAAAAA;
constexpr uint32_t kLightRed = 0xFF5555FF;

// A font whose every glyph row is the pattern 0x81 (the first and the eighth dot), but for
// row 0 of each glyph, which is the character's own code.
std::vector<uint8_t> test_font() {
    std::vector<uint8_t> font(256 * kGlyphBytes, 0x81);
    for (int code = 0; code < 256; ++code) {
        font[code * kGlyphBytes] = uint8_t(code);
    }
    return font;
}

struct Screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kScreenBytes, 0);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kScreenPixelWidth * kScreenPixelHeight, 0);

    void put(int row, int column, uint8_t character, uint8_t attribute) {
        cells[(row * kScreenColumns + column) * 2] = character;
        cells[(row * kScreenColumns + column) * 2 + 1] = attribute;
    }
    uint32_t at(int row, int column, int line, int dot) const {
        return pixels[(row * kCellPixelHeight + line) * kScreenPixelWidth +
                      column * kCellPixelWidth + dot];
    }
};

TEST(TextPixels, GlyphsInTheirCellsColoursAndPlaces) {
    const std::vector<uint8_t> font = test_font();
    Screen screen;
    screen.put(24, 79, 'A', 0x1E);  // yellow on blue, the last cell
    screen.put(5, 0, 0xC4, 0x07);   // a line-drawing character: the ninth column repeats
    screen.put(10, 40, 'B', 0xC7);  // bit 7: light red background, not blinking
    render_text_screen(screen.cells.data(), font.data(), screen.pixels.data());

    struct Case {
        const char* what;
        int row, column, line, dot;
        uint32_t colour;
    };
    const Case cases[] = {
        {"A row 0, dot 1 (0x41: bit 6)", 24, 79, 0, 1, kYellow},
        {"A row 0, dot 0", 24, 79, 0, 0, kBlue},
        {"A row 0, dot 7 (bit 0)", 24, 79, 0, 7, kYellow},
        {"A row 0, ninth dot is background", 24, 79, 0, 8, kBlue},
        {"A row 15, dot 0", 24, 79, 15, 0, kYellow},
        {"C4h row 15, ninth dot repeats the eighth", 5, 0, 15, 8, kLightGrey},
        {"C4h row 0 (0xC4: bit 0 clear), ninth dot", 5, 0, 0, 8, kBlack},
        {"bright background", 10, 40, 1, 3, kLightRed},
        {"an empty cell is black", 0, 0, 7, 4, kBlack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen.at(c.row, c.column, c.line, c.dot), c.colour) << c.what;
    }
}

}  // namespace
