// What the terminal is sent for the PC screen: glyphs, colours and the changed-cells update.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/linux/cp437.h"
#include "console/linux/screen_render.h"
#include "console/linux/terminal_colours.h"

namespace {

// Wraps append_utf8 in a fresh string so a char16_t glyph can be compared with a UTF-8 literal.
// expect_shows also uses it to build the text each terminal cell should hold.
std::string utf8(char16_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

// Checks sampled codes against their UTF-8 glyphs, then that printable ASCII maps to itself. Codes
// 1 to 255 must also give distinct glyphs, none of them a control character, so drawing a cell
// never sends a control byte.
TEST(Cp437, GlyphsOfAllCodes) {
    struct Case {
        uint8_t code;
        const char* glyph;
    };
    const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x18, "↑"},      {0x19, "↓"}, {0x1A, "→"}, {0x41, "A"},
        {0x7F, "⌂"}, {0x80, "Ç"}, {0x9B, "¢"},      {0xB0, "░"}, {0xB3, "│"}, {0xBA, "║"},
        {0xBB, "╗"}, {0xBC, "╝"}, {0xBF, "┐"},      {0xC0, "└"}, {0xC4, "─"}, {0xC8, "╚"},
        {0xC9, "╔"}, {0xCD, "═"}, {0xD9, "┘"},      {0xDA, "┌"}, {0xDB, "█"}, {0xE1, "ß"},
        {0xE3, "π"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(Cp437Glyphs[c.code]), c.glyph) << "code " << int(c.code);
    }
    // The range stops before 0x7F because that code has its own glyph, checked in the table above.
    for (int code = 0x20; code < 0x7F; ++code) {
        EXPECT_EQ(Cp437Glyphs[code], char16_t(code)) << "ASCII " << code;
    }
    // One glyph per code: only code 0 shares the blank.
    std::set<char16_t> glyphs(Cp437Glyphs + 1, Cp437Glyphs + 256);
    EXPECT_EQ(glyphs.size(), 255u);
    for (int code = 1; code < 256; ++code) {
        // Code 0 is left out because it maps to a space, which is already at least 0x20.
        EXPECT_GE(Cp437Glyphs[code], 0x20) << "code " << code << " is a control character";
    }
}

// A first argument of "truecolor" or "24bit" decides on its own, even with a null second argument.
// Any other or null first argument leaves the choice to the second, where a "-256color" name gives
// 256 colours. A missing or plain name gives 16.
TEST(TerminalColours, DepthFromTheEnvironment) {
    EXPECT_EQ(colour_depth_from("truecolor", "xterm"), ColourDepth::kTrueColour);
    EXPECT_EQ(colour_depth_from("24bit", nullptr), ColourDepth::kTrueColour);
    EXPECT_EQ(colour_depth_from(nullptr, "xterm-256color"), ColourDepth::k256);
    EXPECT_EQ(colour_depth_from("yes", "tmux-256color"), ColourDepth::k256);
    EXPECT_EQ(colour_depth_from(nullptr, "screen"), ColourDepth::k16);
    EXPECT_EQ(colour_depth_from(nullptr, "linux"), ColourDepth::k16);
    EXPECT_EQ(colour_depth_from(nullptr, nullptr), ColourDepth::k16);
}

// Appends into an empty string so the result holds only the sequence for this attribute.
std::string sgr(uint8_t attribute, ColourDepth depth) {
    std::string out;
    append_attribute_sgr(out, attribute, depth);
    return out;
}

// The low nibble is the foreground and the high nibble the background, and each begins from a
// reset (0). PC colour bits run blue, green, red while SGR colour numbers run red, green, blue, so
// bits 0 and 2 trade places. For example, 0x31 gives foreground 1 (blue), which is SGR 34, and
// background 3 (cyan), which is SGR 46. Nibble values 8 and up use the bright ranges 90–97 and
// 100–107.
TEST(TerminalColours, SixteenColoursSwapRedAndBlue) {
    struct Case {
        uint8_t attribute;
        const char* expected;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"},   // light grey on black
        {0x70, "\x1b[0;30;47m"},   // black on light grey
        {0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {0x4F, "\x1b[0;97;41m"},   // white on red
        {0x06, "\x1b[0;33;40m"},   // brown
        {0x31, "\x1b[0;34;46m"},   // blue on cyan
        {0x5C, "\x1b[0;91;45m"},   // light red on magenta
        {0x89, "\x1b[0;94;100m"},  // bit 7: bright background (dark grey)
        {0xF0, "\x1b[0;30;107m"},  // black on bright white
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sgr(c.attribute, ColourDepth::k16), c.expected) << int(c.attribute);
    }
}

// Writes the PC palette's RGB directly with 38;2 and 48;2. For 0xC7 the background nibble 0xC is
// light red (255,85,85), so bit 7 is drawn as a bright background and not as blink.
TEST(TerminalColours, TrueColourIsThePcPalette) {
    EXPECT_EQ(sgr(0x06, ColourDepth::kTrueColour), "\x1b[0;38;2;170;85;0;48;2;0;0;0m");
    EXPECT_EQ(sgr(0x1E, ColourDepth::kTrueColour), "\x1b[0;38;2;255;255;85;48;2;0;0;170m");
    EXPECT_EQ(sgr(0xC7, ColourDepth::kTrueColour), "\x1b[0;38;2;170;170;170;48;2;255;85;85m");
}

TEST(TerminalColours, NearestFixed256Colours) {
    // The corners of the 6×6×6 cube, black and white, land on its first and last indices, 16 and
    // 231.
    EXPECT_EQ(nearest_256_colour(0x000000), 16);
    EXPECT_EQ(nearest_256_colour(0xFFFFFF), 231);
    EXPECT_EQ(nearest_256_colour(0xAA5500), 130);  // brown
    EXPECT_EQ(nearest_256_colour(0xAAAAAA), 248);  // grey ramp beats the cube
    EXPECT_EQ(nearest_256_colour(0x5555FF), 63);
    std::set<int> used;
    // Each of the 16 palette colours is mapped on its own, and `used` collects the indices so that
    // any two colours sharing a 256-colour entry shrink the set.
    for (uint32_t rgb : PcPalette) {
        const int index = nearest_256_colour(rgb);
        EXPECT_GE(index, 16) << "themes repaint entries 0-15";
        used.insert(index);
    }
    EXPECT_EQ(used.size(), 16u) << "the 16 PC colours stay distinct";
    // In 256-colour mode 0x1E gives yellow 227 on blue 19, with 38;5 and 48;5 in place of the
    // 16-colour codes.
    EXPECT_EQ(sgr(0x1E, ColourDepth::k256), "\x1b[0;38;5;227;48;5;19m");
}

// A small terminal that understands what render_screen sends: cursor moves, SGR sequences
// (kept as text per cell), clear, cursor visibility and UTF-8 glyphs.
struct TinyTerminal {
    // Holds 80×25 cells in row-major order, each holding the UTF-8 bytes last drawn there. The
    // screen starts blank, like a cleared terminal.
    std::vector<std::string> glyph = std::vector<std::string>(2000, " ");
    // Stores, for each cell, the whole SGR sequence that was current when the cell was drawn or
    // cleared. An empty string means the cell was never given a colour, so expect_shows fails on
    // it.
    std::vector<std::string> colour = std::vector<std::string>(2000, "");
    int row = 0;
    int column = 0;
    // Holds the last SGR sequence seen. It is copied into every cell drawn and into all cells on a
    // clear.
    std::string current;
    bool cursor_visible = true;
    // Counts the cells drawn, so a test can check that an update redrew only the changed cells.
    int glyphs_written = 0;

    // Accepts only CSI sequences and UTF-8 glyphs, and any other escape sequence fails the test.
    // Because feed returns void, a failed ASSERT returns from feed at once, and the rest of the
    // bytes go unread.
    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] == '\x1b') {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t end = i + 2;
                // Scans to the CSI final byte (0x40–0x7E), which is the first byte that ends the
                // sequence.
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                    ++end;
                }
                ASSERT_LT(end, bytes.size());
                const std::string params = bytes.substr(i + 2, end - i - 2);
                const char final = bytes[end];
                // The parameters are a 1-based "row;column" pair. For example, "11;41" sets row
                // 10, column 40.
                if (final == 'H') {
                    const size_t semi = params.find(';');
                    row = std::stoi(params.substr(0, semi)) - 1;
                    column = std::stoi(params.substr(semi + 1)) - 1;
                } else if (final == 'm') {
                    // Keeps the whole sequence text, so cells compare exactly with what sgr()
                    // produces for the same depth.
                    current = bytes.substr(i, end - i + 1);
                } else if (final == 'J') {
                    // A clear blanks every glyph and paints all cells with the current SGR, the
                    // way an erase takes on the current background.
                    glyph.assign(2000, " ");
                    colour.assign(2000, current);
                } else if (params + final == "?25l") {
                    cursor_visible = false;
                } else if (params + final == "?25h") {
                    cursor_visible = true;
                } else {
                    ADD_FAILURE() << "unexpected sequence " << params << final;
                }
                i = end + 1;
                continue;
            }
            const unsigned char c = bytes[i];
            // Takes the UTF-8 length from the lead byte, and three bytes at most are enough
            // because every glyph is one char16_t.
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
            // The column is never wrapped here, so render_screen must send a cursor move before
            // drawing on the next row.
            ASSERT_TRUE(row >= 0 && row < 25 && column >= 0 && column < 80)
                << "drawing outside 80x25 at " << row << "," << column;
            glyph[row * 80 + column] = bytes.substr(i, n);
            colour[row * 80 + column] = current;
            ++glyphs_written;
            ++column;
            i += n;
        }
    }
};

// The screen holds a character byte then an attribute byte for each cell. ASSERT stops at the
// first cell that differs.
void expect_shows(const TinyTerminal& t, const uint8_t* screen, ColourDepth depth) {
    for (int cell = 0; cell < 2000; ++cell) {
        ASSERT_EQ(t.glyph[cell], utf8(Cp437Glyphs[screen[cell * 2]])) << "cell " << cell;
        ASSERT_EQ(t.colour[cell], sgr(screen[cell * 2 + 1], depth)) << "cell " << cell;
    }
}

void fill(uint8_t* screen, uint8_t character, uint8_t attribute) {
    for (int cell = 0; cell < 2000; ++cell) {
        screen[cell * 2] = character;
        screen[cell * 2 + 1] = attribute;
    }
}

// render_screen takes the previous screen or nullptr, the new screen, the depth, a 0-based cursor
// row and column, and the output it appends to. With nullptr it draws every cell.
TEST(RenderScreen, FirstFrameThenOnlyChangedCells) {
    uint8_t before[kScreenBytes];
    uint8_t after[kScreenBytes];
    fill(before, 0x20, 0x07);
    // Puts a box corner at row 5, column 0, so the first frame is not all one glyph.
    before[(5 * 80) * 2] = 0xDA;
    std::string out;
    render_screen(nullptr, before, ColourDepth::k16, 7, 15, out);
    TinyTerminal t;
    t.feed(out);
    expect_shows(t, before, ColourDepth::k16);
    EXPECT_EQ(t.glyphs_written, 2000);
    EXPECT_EQ(out.find("\x1b[?25l"), 0u) << "cursor hidden first";
    // The 13 bytes are "\x1b[8;16H" (7) and "\x1b[?25h" (6), which is row 7 and column 15 made
    // 1-based.
    EXPECT_EQ(out.substr(out.size() - 13), "\x1b[8;16H\x1b[?25h") << "cursor placed last";

    // A colour step: three cells of a sample change their attribute.
    memcpy(after, before, sizeof after);
    for (int column = 40; column < 43; ++column) {
        after[(10 * 80 + column) * 2 + 1] = 0x1E;
    }
    out.clear();
    render_screen(before, after, ColourDepth::k16, 10, 21, out);
    // The update sends one move to row 10, column 40 (1-based 11;41) and one SGR. It then redraws
    // the three unchanged spaces in the new colour, because an attribute change alone still
    // resends the glyph.
    EXPECT_EQ(out, "\x1b[?25l\x1b[11;41H\x1b[0;93;44m   \x1b[11;22H\x1b[?25h");
    t.glyphs_written = 0;
    t.feed(out);
    expect_shows(t, after, ColourDepth::k16);
    EXPECT_EQ(t.glyphs_written, 3);

    // With nothing changed, render_screen appends nothing, not even the cursor hide and show, so
    // the text already in out survives.
    out = "kept";
    render_screen(after, after, ColourDepth::k16, 10, 21, out);
    EXPECT_EQ(out, "kept") << "nothing changed, nothing sent";
}

TEST(RenderScreen, RandomUpdatesKeepTheTerminalInStep) {
    uint8_t screens[2][kScreenBytes];
    fill(screens[0], 0x20, 0x07);
    unsigned seed = 12345;
    // A fixed seed makes every run draw the same updates. The shift drops the low bits, which vary
    // least.
    auto next_random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Each depth gets its own TinyTerminal, but the screens carry over. Round 19 writes
    // screens[0], so the next depth's first full draw starts from that changed screen.
    for (ColourDepth depth : {ColourDepth::k16, ColourDepth::k256, ColourDepth::kTrueColour}) {
        TinyTerminal t;
        std::string out;
        render_screen(nullptr, screens[0], depth, 0, 0, out);
        t.feed(out);
        for (int round = 0; round < 20; ++round) {
            // The two buffers swap roles each round: the last fresh screen becomes the next old
            // one.
            const uint8_t* old = screens[round % 2];
            uint8_t* fresh = screens[(round + 1) % 2];
            memcpy(fresh, old, kScreenBytes);
            const int changes = int(next_random() % 200);
            for (int i = 0; i < changes; ++i) {
                // Runs across row ends and the very last cell included.
                const int cell = i == 0 ? 1999 : int(next_random() % 2000);
                fresh[cell * 2] = uint8_t(next_random());
                fresh[cell * 2 + 1] = uint8_t(next_random());
            }
            out.clear();
            // A new random cursor each round checks that placing the cursor never disturbs the
            // cells drawn.
            render_screen(old, fresh, depth, int(next_random() % 25), int(next_random() % 80), out);
            t.feed(out);
            expect_shows(t, fresh, depth);
            EXPECT_TRUE(t.cursor_visible);
        }
    }
}

}  // namespace
