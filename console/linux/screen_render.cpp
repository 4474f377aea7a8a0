// The screen update: changed cells only, one string of escape sequences.
#include "console/linux/screen_render.h"

#include "console/linux/control_sequences.h"
#include "console/linux/cp437.h"

void append_cursor_move(std::string& out, int row, int column) {
    out += kControlSequenceIntroducer;
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

void render_screen(const uint8_t* shown, const uint8_t* next, ColourDepth depth, int cursor_row,
                   int cursor_column, std::string& out) {
    // Marks where this update begins in out, so an update with nothing changed can be cut off
    // without touching text already there.
    const size_t start = out.size();
    out += kHideCursor;
    if (shown == nullptr) {
        out += kResetAttributes;
        out += kClearScreen;
    }
    // Lets the end test see whether the loop appended any cell after the hide sequence, and after
    // the clear on a full repaint.
    const size_t header_end = out.size();
    // Where the terminal's cursor stands (-1: unknown, as after the last column, where the
    // terminal may wrap) and which attribute it draws with (-1: unknown).
    int at_row = -1;
    int at_column = -1;
    int attribute = -1;
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const int offset = (row * kScreenColumns + column) * 2;
            if (shown != nullptr && shown[offset] == next[offset] &&
                shown[offset + 1] == next[offset + 1]) {
                continue;
            }
            // A move is skipped when this cell follows the last one written on the same row: after
            // column 10, column 11 needs none.
            if (row != at_row || column != at_column) {
                append_cursor_move(out, row, column);
            }
            if (next[offset + 1] != attribute) {
                attribute = next[offset + 1];
                append_attribute_sgr(out, uint8_t(attribute), depth);
            }
            append_utf8(out, Cp437Glyphs[next[offset]]);
            at_row = row;
            // After column 79 the position is unknown, so the next cell written always gets an
            // explicit move, whatever the terminal does at the last column.
            at_column = column + 1 < kScreenColumns ? column + 1 : -1;
        }
    }
    // Nothing changed: the hide sequence is removed too, leaving out as it was.
    if (out.size() == header_end && shown != nullptr) {
        out.resize(start);
        return;
    }
    // Writing cells moved the terminal's cursor, so it goes back to the PC's position before being
    // shown.
    append_cursor_move(out, cursor_row, cursor_column);
    out += kShowCursor;
}
