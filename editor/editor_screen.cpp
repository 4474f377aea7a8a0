// Everything the editor shows: the first screen, the colour values, the sample panel and
// the hot-key rows, drawn into the screen buffer.
#include "console/display.h"
#include "console/screen_buffer.h"
#include "editor/editor.h"
#include "editor/tables.h"
#include "runtime/format.h"

namespace {

// The single-line frame around the editor: rows 5-20, columns 0-79.
constexpr int kFrameTop = 5;
constexpr int kFrameLeft = 0;
constexpr int kFrameHeight = 16;
constexpr int kFrameWidth = 80;

// A hot-key row is blanked from the value column through column 77.
constexpr int kHotKeyRowEnd = 78;

enum SampleColour { kTextColour, kHighlightColour, kStatusColour };

// One piece of the sample panel.
struct SamplePiece {
    const char* text;
    uint16_t row;
    uint16_t column;
    SampleColour colour;
};

//                                              text                     row col  colour
constexpr SamplePiece kSamplePanel[] = {
    {"Text Text Text Text  ", 10, 40, kTextColour}, {"Text ", 11, 40, kTextColour},
    {"<HighLight>", 11, 45, kHighlightColour},      {" Text", 11, 56, kTextColour},
    {"Text Text Text Text  ", 12, 40, kTextColour}, {"Status", 13, 48, kStatusColour}};

// The AttrWord of a colour pair, from the items holding its background and foreground.
uint16_t colour_attrword(int background_item, int foreground_item) {
    const uint16_t background = editor_state.colour_values[background_item - kFirstColourItem];
    const uint16_t foreground = editor_state.colour_values[foreground_item - kFirstColourItem];
    return uint16_t((background << 12) | (foreground << 8));
}

}  // namespace

void draw_editor() {
    detect_display();
    fill_cells(kBlankCell, 0, kScreenCells);
    draw_frame(kFrameTop, kFrameLeft, kFrameHeight, kFrameWidth, kNormalAttrWord, kSingleFrame);
    for (int item = kFirstColourItem; item <= kLastColourItem; ++item) {
        put_value(item, kNormalAttrWord);
    }
    update_samples();
    for (int item = 0; item < kItemCount; ++item) {
        const EditorItem& entry = ItemTable[item];
        put_text(entry.label, cell_at(entry.row, entry.column), text_length(entry.label),
                 entry.attribute);
    }
    const uint16_t old_scan = editor_state.old_key.scan;
    const char* old_name = old_scan < kKeyNameCount ? KeyNameTable[old_scan] : "";
    show_hot_key(kOldHotKeyItem, editor_state.old_key.mask, kNormalAttrWord, old_name);
    set_cursor(ItemTable[kNewHotKeyItem].row, value_column(kNewHotKeyItem));
}

void put_value(int item, uint16_t attrword) {
    char text[8];
    const int length = format_text(text, sizeof text, "%d ",
                                   int32_t(editor_state.colour_values[item - kFirstColourItem]));
    put_text(text, cell_at(ItemTable[item].row, value_column(item)), length, attrword);
}

void update_samples() {
    editor_state.text_attrword = colour_attrword(kBackgroundTextItem, kForegroundTextItem);
    editor_state.highlight_attrword =
        colour_attrword(kBackgroundHighlightItem, kForegroundHighlightItem);
    editor_state.status_attrword = colour_attrword(kBackgroundStatusItem, kForegroundStatusItem);
    const uint16_t attrwords[] = {editor_state.text_attrword, editor_state.highlight_attrword,
                                  editor_state.status_attrword};
    for (const SamplePiece& piece : kSamplePanel) {
        put_text(piece.text, cell_at(piece.row, piece.column), text_length(piece.text),
                 attrwords[piece.colour]);
    }
}

void show_hot_key(int item, uint16_t mask, uint16_t attrword, const char* keyname) {
    const int row = ItemTable[item].row;
    int column = value_column(item);
    fill_cells(kBlankCell, cell_at(row, column), kHotKeyRowEnd - column);
    for (const ShiftName& shift : ShiftNameTable) {
        if ((mask & shift.mask) != 0) {
            const int length = text_length(shift.name);
            put_text(shift.name, cell_at(row, column), length, attrword);
            column += length;
        }
    }
    put_text(keyname, cell_at(row, column), text_length(keyname), attrword);
    show_screen();
}
