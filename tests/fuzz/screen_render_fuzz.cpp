// The screen renderer replayed on an independent terminal emulator (libvterm, 80x25):
// after the full repaint of one screen and the update to the next, every cell shows the
// wanted glyph in the wanted colours and the cursor stands where it was asked to, visible.
//
// Input: one byte of options (colour depth, and whether the terminal had shown anything
// before the first screen), the cursor row and column, then cell changes of four bytes
// (cell number high and low byte, taken modulo 2000; character; attribute): those before
// a 0xFF byte make the first screen from blanks, the rest the second screen from the first.
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/linux/cp437.h"
#include "console/linux/screen_render.h"

namespace {

// The PC's 16 colours as 0xRRGGBB, in PC order (blue bit 0, green 1, red 2, bright 3).
constexpr uint32_t kPcColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// Largest distance of a channel from the PC colour allowed in the 256-colour palette.
constexpr int kLargest256Error = 20;
constexpr uint8_t kScreenSeparator = 0xFF;

struct Screen {
    uint8_t cells[kScreenBytes];
};

Screen blank_screen() {
    Screen screen;
    for (int i = 0; i < kScreenBytes; i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = 0x07;
    }
    return screen;
}

[[noreturn]] void fail(const char* what, int row, int column) {
    std::fprintf(stderr, "invariant broken at row %d column %d: %s\n", row, column, what);
    std::abort();
}

// The ANSI colour number 0-15 of a PC colour: red and blue change places.
int ansi_number(int pc_colour) {
    return (pc_colour & 0x0A) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

// The colour of entry 16-255 of the 256-colour palette as xterm defines it (libvterm's own
// palette uses other cube levels): a 6x6x6 cube, then 24 greys.
uint32_t xterm_256_colour(int index) {
    if (index >= 232) {
        const uint32_t grey = uint32_t(8 + 10 * (index - 232));
        return (grey << 16) | (grey << 8) | grey;
    }
    const int cube = index - 16;
    const uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    return (levels[cube / 36] << 16) | (levels[cube / 6 % 6] << 8) | levels[cube % 6];
}

bool colour_matches(VTermColor colour, int pc_colour, ColourDepth depth) {
    const uint32_t want = kPcColours[pc_colour];
    const int want_channels[3] = {int(want >> 16), int((want >> 8) & 0xFF), int(want & 0xFF)};
    switch (depth) {
        case ColourDepth::kTrueColour:
            return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == want_channels[0] &&
                   colour.rgb.green == want_channels[1] && colour.rgb.blue == want_channels[2];
        case ColourDepth::k256: {
            if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx < 16) {
                return false;
            }
            const uint32_t rgb = xterm_256_colour(colour.indexed.idx);
            const int got[3] = {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
            for (int i = 0; i < 3; ++i) {
                if (std::abs(got[i] - want_channels[i]) > kLargest256Error) {
                    return false;
                }
            }
            return true;
        }
        case ColourDepth::k16:
            return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == ansi_number(pc_colour);
        case ColourDepth::kVirtualConsole:
            // Not replayed here: the console turns bold and blink into attribute bits, which a
            // terminal emulator shows as styles; the virtual console test reads those bytes.
            return false;
    }
    return false;
}

// Cell changes until the separator or the end; returns where reading stopped.
size_t apply_changes(const uint8_t* data, size_t size, size_t at, Screen& screen) {
    while (at + 3 <= size && data[at] != kScreenSeparator) {
        const int cell = ((data[at] << 8) | data[at + 1]) % (kScreenRows * kScreenColumns);
        screen.cells[cell * 2] = data[at + 2];
        screen.cells[cell * 2 + 1] = at + 3 < size ? data[at + 3] : 0x07;
        at += 4;
    }
    return at < size && data[at] == kScreenSeparator ? at + 1 : at;
}

struct Cursor {
    int row;
    int column;
    bool visible;
};

int on_set_property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Cursor*>(user)->visible = value->boolean != 0;
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const ColourDepth depths[3] = {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::k16};
    const ColourDepth depth = depths[(data[0] & 0x0F) % 3];
    const bool terminal_had_text = (data[0] & 0x10) != 0;
    const int cursor_row = data[1] % kScreenRows;
    const int cursor_column = data[2] % kScreenColumns;
    Screen first = blank_screen();
    const size_t second_start = apply_changes(data, size, 3, first);
    Screen second = first;
    apply_changes(data, size, second_start, second);

    std::string output;
    render_screen(nullptr, first.cells, depth, 0, 0, output);
    const size_t first_length = output.size();
    render_screen(first.cells, second.cells, depth, cursor_row, cursor_column, output);
    // Between equal screens nothing is sent, so the cursor stays where the repaint left it.
    const bool unchanged = std::memcmp(first.cells, second.cells, kScreenBytes) == 0;
    if (unchanged && output.size() != first_length) {
        fail("an update between equal screens sent something", 0, 0);
    }
    const int want_row = unchanged ? 0 : cursor_row;
    const int want_column = unchanged ? 0 : cursor_column;

    VTerm* terminal = vterm_new(kScreenRows, kScreenColumns);
    vterm_set_utf8(terminal, 1);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    Cursor cursor = {0, 0, true};
    VTermScreenCallbacks callbacks = {};
    callbacks.settermprop = on_set_property;
    vterm_screen_set_callbacks(screen, &callbacks, &cursor);
    vterm_screen_reset(screen, 1);
    if (terminal_had_text) {
        const char earlier[] = "\x1b[31;44mearlier text\r\n\x1b[7mmore\x1b[5;9H";
        vterm_input_write(terminal, earlier, sizeof earlier - 1);
    }
    vterm_input_write(terminal, output.data(), output.size());

    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            const int offset = (row * kScreenColumns + column) * 2;
            const uint32_t want = Cp437Glyphs[second.cells[offset]];
            const uint32_t got = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            if (got != want || cell.width != 1 || cell.chars[1] != 0) {
                std::fprintf(stderr, "code %02X: want U+%04X, shown U+%04X width %d\n",
                             second.cells[offset], want, got, cell.width);
                fail("character", row, column);
            }
            const uint8_t attribute = second.cells[offset + 1];
            if (!colour_matches(cell.fg, attribute & 0x0F, depth)) {
                fail("foreground colour", row, column);
            }
            if (!colour_matches(cell.bg, attribute >> 4, depth)) {
                fail("background colour", row, column);
            }
            if (cell.attrs.bold || cell.attrs.blink || cell.attrs.reverse || cell.attrs.underline ||
                cell.attrs.italic) {
                fail("a text attribute that the PC does not show", row, column);
            }
        }
    }
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    if (position.row != want_row || position.col != want_column) {
        fail("cursor position", position.row, position.col);
    }
    if (!cursor.visible) {
        fail("cursor hidden", position.row, position.col);
    }
    vterm_free(terminal);
    return 0;
}
