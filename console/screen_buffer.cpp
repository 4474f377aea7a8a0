// The screen buffer and the drawing operations on it: texts, filled runs and frames.
#include "console/screen_buffer.h"

uint8_t screen_buffer[kScreenBytes];

//                                     TL    TR    BL    BR    vert  horiz
const FrameCharacters kSingleLines = {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4};
const FrameCharacters kDoubleLines = {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD};

namespace {

// Cell n occupies bytes 2n (character) and 2n + 1 (attribute), so cell_at(1, 1) is cell 81, at
// bytes 162 and 163.
void store_cell(int cell, uint8_t character, uint8_t attribute) {
    screen_buffer[cell * 2] = character;
    screen_buffer[cell * 2 + 1] = attribute;
}

}  // namespace

void put_text(const char* text, int cell, int count, uint16_t attrword) {
    // Only the high byte is used: the characters come from text, so attrword's low byte is
    // ignored.
    const uint8_t attribute = uint8_t(attrword >> 8);
    for (int i = 0; i < count; ++i) {
        store_cell(cell + i, uint8_t(text[i]), attribute);
    }
}

void fill_cells(uint16_t word, int cell, int count) {
    for (int i = 0; i < count; ++i) {
        // Low byte to the character, high byte to the attribute: kBlankCell 0x0720 stores a space
        // in light grey on black.
        store_cell(cell + i, uint8_t(word & 0xFF), uint8_t(word >> 8));
    }
}

void draw_frame(int top, int left, int height, int width, uint16_t attrword, int style) {
    // A space in the frame's attribute, e.g. 0x1F00 gives 0x1F20; the whole box is blanked first
    // and the edges are drawn over it.
    const uint16_t blank = attrword | 0x20;
    for (int row = top; row < top + height; ++row) {
        fill_cells(blank, cell_at(row, left), width);
    }
    const FrameCharacters& lines = style == kDoubleFrame ? kDoubleLines : kSingleLines;
    const uint8_t attribute = uint8_t(attrword >> 8);
    const int right = left + width - 1;
    const int bottom = top + height - 1;

    store_cell(cell_at(top, left), lines.top_left, attribute);
    // The top edge is width - 2 horizontals between the corners, with attrword's low byte cleared
    // so the character is the line's; a width of 2 draws none.
    fill_cells(uint16_t(attrword & 0xFF00) | lines.horizontal, cell_at(top, left + 1), width - 2);
    store_cell(cell_at(top, right), lines.top_right, attribute);
    for (int row = top + 1; row < bottom; ++row) {
        store_cell(cell_at(row, left), lines.vertical, attribute);
        store_cell(cell_at(row, right), lines.vertical, attribute);
    }
    store_cell(cell_at(bottom, left), lines.bottom_left, attribute);
    fill_cells(uint16_t(attrword & 0xFF00) | lines.horizontal, cell_at(bottom, left + 1),
               width - 2);
    store_cell(cell_at(bottom, right), lines.bottom_right, attribute);
}
