// CALIBRAT.COM: draws a known screen through the same display code as QMK.COM, so that the
// tests can learn from a DOSBox screenshot how each character and colour looks.
//
// Layout (rows 0-24): rows 0-3 hold characters 0-255 in attribute 07h, cell i = character
// i (rows 0-2 full, row 3 columns 0-15). Row 5: columns 0-15 a full block (DBh) in
// foreground colours 0-15 on black. Row 6: columns 0-7 blanks on background colours 0-7.
// Everything else blank in 07h. The program then creates READY and ends at the first key.
#include "console/display.h"
#include "console/pc.h"
#include "console/screen_buffer.h"
#include "tests/dos/dos_helpers.h"

namespace {
const uint8_t kFullBlock = 0xDB;
const int kPaletteRow = 5;
const int kBackgroundRow = 6;
}  // namespace

int main() {
    detect_display();
    fill_cells(kBlankCell, 0, kScreenCells);
    for (int character = 0; character < 256; ++character) {
        fill_cells(uint16_t(kNormalAttrWord | character), character, 1);
    }
    for (int colour = 0; colour < 16; ++colour) {
        fill_cells(uint16_t((colour << 8) | kFullBlock), cell_at(kPaletteRow, colour), 1);
    }
    for (int colour = 0; colour < 8; ++colour) {
        fill_cells(uint16_t((colour << 12) | ' '), cell_at(kBackgroundRow, colour), 1);
    }
    show_screen();
    set_cursor(24, 79);
    const uint8_t ready = 1;
    write_whole_file("READY", &ready, 1);
    pc_read_key();
    return 0;
}
