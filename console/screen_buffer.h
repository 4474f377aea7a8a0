// The off-screen 80x25 text screen and the drawing operations on it.
//
// Cells are 16-bit: character (code page 437) in the low byte, attribute in the high byte;
// as bytes, character then attribute, the layout of PC text display memory. Cell (row y,
// column x) has index y * 80 + x; rows 0-24, columns 0-79. Runs are linear: a run past
// column 79 continues at column 0 of the next row. No operation clips; callers keep runs
// inside the 2000 cells.
#pragma once

#include <stdint.h>

const int kScreenRows = 25;
const int kScreenColumns = 80;
const int kScreenCells = kScreenRows * kScreenColumns;
const int kScreenBytes = kScreenCells * 2;

// The normal (light grey on black), reverse and blank-cell words.
const uint16_t kNormalAttrWord = 0x0700;
const uint16_t kReverseAttrWord = 0x7000;
const uint16_t kBlankCell = 0x0720;

// Frame styles for draw_frame: 2 double lines, anything else single lines.
const int kSingleFrame = 1;
const int kDoubleFrame = 2;

// Line characters of a frame, code page 437: the single and the double style's.
struct FrameCharacters {
    uint8_t top_left;
    uint8_t top_right;
    uint8_t bottom_left;
    uint8_t bottom_right;
    uint8_t vertical;
    uint8_t horizontal;
};
extern const FrameCharacters kSingleLines;
extern const FrameCharacters kDoubleLines;

// The one ScreenBuffer, owned here for the whole run, in display-memory byte order.
extern uint8_t screen_buffer[kScreenBytes];

// Index of the cell at row 0-24, column 0-79.
inline int cell_at(int row, int column) {
    return row * kScreenColumns + column;
}

// Writes the first `count` characters of `text` into `count` cells from `cell`, each with
// the high byte of `attrword` as attribute. A count of 0 or less writes nothing.
void put_text(const char* text, int cell, int count, uint16_t attrword);

// Stores `word` into `count` cells from `cell`. A count of 0 or less writes nothing.
void fill_cells(uint16_t word, int cell, int count);

// A box whose outer edge covers rows top..top+height-1 and columns left..left+width-1
// (inclusive), its inside blanked, in the high byte of `attrword`.
void draw_frame(int top, int left, int height, int width, uint16_t attrword, int style);
