// The editor's screens as the fake PC displays them: the first screen cell by cell, the
// colour values, the sample panel and the hot-key rows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/screen_buffer.h"
#include "editor/editor.h"
#include "target/settings_block.h"
#include "tests/fake_pc.h"

namespace {

using fake_pc::pc;

// The displayed screen as 25 rows of UTF-8 text.
std::vector<std::string> shown_screen_text() {
    std::vector<std::string> rows;
    for (int row = 0; row < kScreenRows; ++row) {
        rows.push_back(fake_pc::shown_text(row));
    }
    return rows;
}

// The displayed attributes of rows top..top+count-1 as letters, one per cell, by `legend`;
// an attribute missing from the legend shows as '?'.
std::vector<std::string> shown_attribute_map(const std::map<uint8_t, char>& legend, int top = 0,
                                             int count = kScreenRows) {
    std::vector<std::string> rows;
    for (int row = top; row < top + count; ++row) {
        std::string letters;
        for (int column = 0; column < kScreenColumns; ++column) {
            const auto found = legend.find(fake_pc::shown_attr(row, column));
            letters += found == legend.end() ? '?' : found->second;
        }
        rows.push_back(letters);
    }
    return rows;
}

class EditorScreenTest : public ::testing::Test {
protected:
    void SetUp() override { fake_pc::reset(); }

    // Fills the editor state from a settings block as the file holds it: the three colour
    // attributes, the hot-key scan code and its ShiftMask.
    static void load(uint8_t text, uint8_t highlight, uint8_t status, uint8_t scan, uint8_t mask) {
        const uint8_t block[kSettingsBlockSize] = {text, highlight, status, scan, mask};
        editor_state = EditorState{};
        fill_editor_state(&editor_state, load_settings(block, 0));
    }
};

// Text 0x1E (yellow on blue), highlight 0x70 (black on grey), status 0x4F (white on red),
// old hot key Alt+Q.
TEST_F(EditorScreenTest, FirstScreenCellByCell) {
    load(0x1E, 0x70, 0x4F, 16, 0x08);
    draw_editor();

    // The maker's notice carries the release's version number, padded to the frame.
    const std::string notice =
        "QMK: Change Hot Key for Quillmar   Version " QMK_VERSION " by the QMK developers";
    const std::string notice_row = "│ " + notice + std::string(77 - notice.size(), ' ') + "│";
    const std::vector<std::string> golden_text = {
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│ Old Hot Key: (Alt) Q                                                         │",
        "│ New Hot Key:                                                                 │",
        "│ Background Text: 1                                                           │",
        "│ Foreground Text: 14                                                          │",
        "│ Background Highlight: 7               Text Text Text Text                    │",
        "│ Foreground Highlight: 0               Text <HighLight> Text                  │",
        "│ Background Status: 4                  Text Text Text Text                    │",
        "│ Foreground Status: 15                         Status                         │",
        "│                                                                              │",
        "│                                                                              │",
        "│                                                                              │",
        "│ ESC: Abort  F10: Write  ↑/↓-Scroll  +/-/Space-Change Color                   │",
        "│     (Note: Use 0 7 7 0 7 0 With LCD or B/W with Color Card)                  │",
        notice_row,
        "└──────────────────────────────────────────────────────────────────────────────┘",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
    };
    // . light grey on black (0x07), T text sample 0x1E, H highlight 0x70, S status 0x4F.
    const std::map<uint8_t, char> legend = {{0x07, '.'}, {0x1E, 'T'}, {0x70, 'H'}, {0x4F, 'S'}};
    const std::vector<std::string> golden_attributes = {
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "........................................TTTTTTTTTTTTTTTTTTTTT...................",
        "........................................TTTTTHHHHHHHHHHHTTTTT...................",
        "........................................TTTTTTTTTTTTTTTTTTTTT...................",
        "................................................SSSSSS..........................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
        "................................................................................",
    };
    const std::vector<std::string> shown = shown_screen_text();
    for (int row = 0; row < kScreenRows; ++row) {
        EXPECT_EQ(shown[row], golden_text[row]) << "row " << row;
    }
    const std::vector<std::string> attributes = shown_attribute_map(legend);
    for (int row = 0; row < kScreenRows; ++row) {
        EXPECT_EQ(attributes[row], golden_attributes[row]) << "row " << row;
    }

    EXPECT_EQ(editor_state.text_attrword, 0x1E00);
    EXPECT_EQ(editor_state.highlight_attrword, 0x7000);
    EXPECT_EQ(editor_state.status_attrword, 0x4F00);
}

TEST_F(EditorScreenTest, FirstScreenIsShownOnceAfterDetectionAndThenTheCursorPlaced) {
    load(0x1E, 0x70, 0x4F, 16, 0x08);
    pc.equipment = 0x0030;  // monochrome
    draw_editor();
    ASSERT_FALSE(pc.calls.empty());
    EXPECT_EQ(pc.calls.front().name, "equipment_list");
    EXPECT_EQ(pc.display_segment, 0xB000);
    EXPECT_EQ(pc.display_copies, 1);
    ASSERT_EQ(fake_pc::calls_named("set_cursor").size(), 1u);
    EXPECT_EQ(pc.calls.back().name, "set_cursor");
    EXPECT_EQ(pc.calls.back().args, (std::vector<int>{7, 15}));
    EXPECT_EQ(pc.cursor_row, 7);
    EXPECT_EQ(pc.cursor_column, 15);
    // Nothing sounds and no key is read while the screen is drawn.
    EXPECT_TRUE(fake_pc::calls_named("out").empty());
    EXPECT_TRUE(fake_pc::calls_named("read_key").empty());
}

// The Old Hot Key row from the value column (15) through column 78: shift names in table
// order, then the key name, all light grey on black, the rest blank. The New Hot Key row
// shows only its label.
TEST_F(EditorScreenTest, OldHotKeyShowsShiftNamesThenKeyNameBackToBack) {
    struct Case {
        uint8_t scan;
        uint8_t mask;
        std::string shown;
    };
    const Case cases[] = {
        {20, 0x08, "(Alt) T"},
        {46, 0x0C, "(Ctrl)(Alt) C"},
        {59, 0x21, "(R_Shift)(Num) F1"},
        {30, 0x00, " A"},
        {43, 0x02, "(L_Shift) \\"},
        {83, 0x50, "(Scroll)(Caps) Del"},
        {0, 0x08, "(Alt)"},
        {84, 0x08, "(Alt)"},
        {255, 0x04, "(Ctrl)"},
        {57, 0x02, "(L_Shift)"},  // Space has no name
        {16, 0x88, "(Alt) Q"},    // bit 7 has no name
        {1, 0x7F, "(R_Shift)(L_Shift)(Ctrl)(Alt)(Scroll)(Num)(Caps) ESC"},
        {0, 0x00, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scan " << int(c.scan) << " mask 0x" << std::hex << int(c.mask));
        fake_pc::reset();
        load(0x07, 0x70, 0x0F, c.scan, c.mask);
        draw_editor();
        const std::string expected_row =
            "│ Old Hot Key: " + c.shown + std::string(64 - c.shown.size(), ' ') + "│";
        EXPECT_EQ(fake_pc::shown_text(6), expected_row);
        EXPECT_EQ(fake_pc::shown_text(7), "│ New Hot Key:" + std::string(65, ' ') + "│");
        EXPECT_EQ(shown_attribute_map({{0x07, '.'}}, 6, 2),
                  (std::vector<std::string>{std::string(80, '.'), std::string(80, '.')}));
        EXPECT_EQ(pc.cursor_row, 7);
        EXPECT_EQ(pc.cursor_column, 15);
    }
}

// The six colour numbers on rows 8-13 and the three sample colours of the panel.
TEST_F(EditorScreenTest, ColourNumbersAndSamplePanelFollowTheSettingsBytes) {
    struct Case {
        uint8_t text;
        uint8_t highlight;
        uint8_t status;
        std::vector<std::string> value_rows;  // rows 8-13 from column 2 to 25
    };
    const Case cases[] = {
        {0x07,
         0x70,
         0x0F,
         {"Background Text: 0     ", "Foreground Text: 7     ", "Background Highlight: 7",
          "Foreground Highlight: 0", "Background Status: 0   ", "Foreground Status: 15  "}},
        {0x1E,
         0x70,
         0x4F,
         {"Background Text: 1     ", "Foreground Text: 14    ", "Background Highlight: 7",
          "Foreground Highlight: 0", "Background Status: 4   ", "Foreground Status: 15  "}},
        // Background nibbles of 8-15 are shown as found.
        {0xF8,
         0x8F,
         0x00,
         {"Background Text: 15    ", "Foreground Text: 8     ", "Background Highlight: 8",
          "Foreground Highlight: 15", "Background Status: 0   ", "Foreground Status: 0    "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "settings 0x" << int(c.text) << " 0x"
                                        << int(c.highlight) << " 0x" << int(c.status));
        fake_pc::reset();
        load(c.text, c.highlight, c.status, 16, 0x08);
        draw_editor();
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(fake_pc::shown_row(8 + i).substr(2, c.value_rows[i].size()), c.value_rows[i]);
        }
        // T text, H highlight, S status; the three may be the same byte, so they are
        // checked one colour at a time.
        const struct {
            uint8_t attribute;
            std::vector<std::string> map;
        } colours[] = {
            {c.text,
             {"TTTTTTTTTTTTTTTTTTTTT", "TTTTT...........TTTTT", "TTTTTTTTTTTTTTTTTTTTT",
              "....................."}},
            {c.highlight,
             {".....................", ".....HHHHHHHHHHH.....", ".....................",
              "....................."}},
            {c.status,
             {".....................", ".....................", ".....................",
              "........SSSSSS......."}},
        };
        for (const auto& colour : colours) {
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 21; ++column) {
                    if (colour.map[row][column] != '.') {
                        EXPECT_EQ(fake_pc::shown_attr(10 + row, 40 + column), colour.attribute)
                            << "row " << 10 + row << " column " << 40 + column;
                    }
                }
            }
        }
        EXPECT_EQ(editor_state.text_attrword, c.text << 8);
        EXPECT_EQ(editor_state.highlight_attrword, c.highlight << 8);
        EXPECT_EQ(editor_state.status_attrword, c.status << 8);
    }
}

TEST_F(EditorScreenTest, OneDigitValueOverTwoDigitsLeavesBlanks) {
    load(0x1B, 0x70, 0x4F, 16, 0x08);  // Foreground Text 11
    draw_editor();
    ASSERT_EQ(fake_pc::shown_row(9).substr(2, 22), "Foreground Text: 11   ");
    editor_state.colour_values[1] = 3;
    put_value(3, 0x0700);
    show_screen();
    EXPECT_EQ(fake_pc::shown_row(9).substr(2, 22), "Foreground Text: 3    ");
    for (int column = 19; column < 22; ++column) {
        EXPECT_EQ(fake_pc::shown_attr(9, column), 0x07) << "column " << column;
    }
}

// show_hot_key's own contract, over a row that holds other characters: the value
// column through column 77 is blanked in the normal attribute whatever the attrword, the
// names go back to back in the attrword, and the label and columns 78-79 stay.
TEST_F(EditorScreenTest, ShowHotKeyBlanksThroughColumn77BeforeDrawing) {
    load(0x1E, 0x70, 0x4F, 16, 0x08);
    draw_editor();
    for (int row : {6, 7}) {
        fill_cells(0x4F78, cell_at(row, 14), 66);  // 'x' on white-on-red, columns 14-79
    }
    show_hot_key(0, 0x0C, 0x7000, " C");
    show_hot_key(1, 0x40, 0x0F00, "");
    EXPECT_EQ(pc.display_copies, 3) << "each call shows the screen";
    EXPECT_EQ(fake_pc::shown_text(6), "│ Old Hot Key:x(Ctrl)(Alt) C" + std::string(50, ' ') + "xx");
    EXPECT_EQ(fake_pc::shown_text(7), "│ New Hot Key:x(Caps)" + std::string(57, ' ') + "xx");
    for (int column = 14; column < 80; ++column) {
        SCOPED_TRACE(testing::Message() << "column " << column);
        const bool edge = column == 14 || column >= 78;
        EXPECT_EQ(fake_pc::shown_attr(6, column), edge ? 0x4F : column < 28 ? 0x70 : 0x07);
        EXPECT_EQ(fake_pc::shown_attr(7, column), edge ? 0x4F : column < 21 ? 0x0F : 0x07);
    }
}

}  // namespace
