// Everything the editor shows: the first screen, the colour values, the sample panel and
// the hot-key rows, drawn into the screen buffer.
#include "console/display.h"
#include "console/screen_buffer.h"
#include "editor/editor.h"
#include "editor/tables.h"
#include "runtime/format.h"

namespace {

// The single-line frame around the editor: rows 5-20, columns 0-79.
const int kFrameTop = 5;
// The frame spans rows 5 to 5 + 16 - 1 = 20 and all 80 columns.
const int kFrameLeft = 0;
const int kFrameHeight = 16;
const int kFrameWidth = 80;

// A hot-key row is blanked from the value column through column 77.
const int kHotKeyRowEnd = 78;

// One piece of the sample panel.
struct SamplePiece {
    const char* text;
    uint16_t row;
    uint16_t column;
    // Which of the three attribute words built in update_samples the piece is drawn in.
    ColourPair colour;
};

//                                              text                     row col  colour
const SamplePiece kSamplePanel[] = {
    {"Text Text Text Text  ", 10, 40, kTextColours}, {"Text ", 11, 40, kTextColours},
    {"<HighLight>", 11, 45, kHighlightColours},      {" Text", 11, 56, kTextColours},
    {"Text Text Text Text  ", 12, 40, kTextColours}, {"Status", 13, 48, kStatusColours}};

}  // namespace

void draw_editor() {
    detect_display();
    // Everything goes into the screen buffer first (blank, frame, colour values, samples, then the
    // labels), and nothing is shown until show_hot_key at the end calls show_screen.
    fill_cells(kBlankCell, 0, kScreenCells);
    draw_frame(kFrameTop, kFrameLeft, kFrameHeight, kFrameWidth, kNormalAttrWord, kSingleFrame);
    for (int item = kFirstColourItem; item <= kLastColourItem; ++item) {
        put_value(item, kNormalAttrWord);
    }
    // Also fills the three attribute words, which fill_editor_state leaves unset.
    update_samples();
    for (int item = 0; item < kItemCount; ++item) {
        const EditorItem& entry = ItemTable[item];
        put_text(entry.label, cell_at(entry.row, entry.column), text_length(entry.label),
                 entry.attribute);
    }
    const uint16_t old_scan = editor_state.old_key.scan;
    // A scan code past the name table gets an empty name, so only the shift names of the old key
    // show.
    const char* old_name = old_scan < kKeyNameCount ? key_name(old_scan) : "";
    show_hot_key(kOldHotKeyItem, editor_state.old_key.mask, kNormalAttrWord, old_name);
    move_cursor_to(kNewHotKeyItem);
}

void move_cursor_to(int item) {
    set_cursor(ItemTable[item].row, value_column(item));
}

void put_value(int item, uint16_t attrword) {
    char text[8];
    // The trailing space clears a leftover digit: going from 10 to 9 writes "9 " over "10".
    const int length = format_text(text, sizeof text, "%d ",
                                   int32_t(editor_state.colour_values[item - kFirstColourItem]));
    put_text(text, cell_at(ItemTable[item].row, value_column(item)), length, attrword);
}

void update_samples() {
    update_attrwords(&editor_state);
    // In ColourPair order, so that piece.colour picks its word.
    const uint16_t attrwords[kColourPairCount] = {
        editor_state.text_attrword, editor_state.highlight_attrword, editor_state.status_attrword};
    for (unsigned i = 0; i < sizeof kSamplePanel / sizeof kSamplePanel[0]; ++i) {
        const SamplePiece& piece = kSamplePanel[i];
        put_text(piece.text, cell_at(piece.row, piece.column), text_length(piece.text),
                 attrwords[piece.colour]);
    }
}

void show_hot_key(int item, uint16_t mask, uint16_t attrword, const char* keyname) {
    const int row = ItemTable[item].row;
    int column = value_column(item);
    // Blanks kHotKeyRowEnd - column cells, through column 77, so a shorter key leaves nothing of a
    // longer one drawn before it.
    fill_cells(kBlankCell, cell_at(row, column), kHotKeyRowEnd - column);
    // Shift names come in the table's order, back to back without separators, each moving column
    // on by its length; the key name follows the last one.
    for (unsigned i = 0; i < sizeof ShiftNameTable / sizeof ShiftNameTable[0]; ++i) {
        const ShiftName& shift = ShiftNameTable[i];
        if ((mask & shift.mask) != 0) {
            const int length = text_length(shift.name);
            put_text(shift.name, cell_at(row, column), length, attrword);
            column += length;
        }
    }
    put_text(keyname, cell_at(row, column), text_length(keyname), attrword);
    show_screen();
}
