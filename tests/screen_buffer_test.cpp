// The screen buffer's byte layout and its drawing operations, cell by cell.
#include "console/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake_pc.h"

namespace {

// The 16-bit word of a buffer cell: character in the low byte, attribute in the high byte.
uint16_t cell_word(int cell) {
    // Two bytes per cell in row-major order: cell n is bytes 2n (character) and 2n+1 (attribute).
    // For example, cell 1 is bytes 2 and 3.
    return uint16_t(screen_buffer[cell * 2] | (screen_buffer[cell * 2 + 1] << 8));
}

// A word no operation under test writes, so that every cell it does write shows.
constexpr uint16_t kUntouched = 0x5A2E;

// An expected change: the cell's position and the character and attribute bytes it must hold
// afterwards.
struct Cell {
    int row;
    int column;
    uint8_t character;
    uint8_t attribute;
};

class ScreenBufferTest : public ::testing::Test {
protected:
    // Every test starts from a reset fake PC and a buffer where every cell holds kUntouched.
    void SetUp() override {
        fake_pc::reset();
        fill_cells(kUntouched, 0, kScreenCells);
    }

    // The whole buffer must be untouched except for `changed`.
    static void expect_only(const std::vector<Cell>& changed) {
        // The whole buffer is compared, so a stray write anywhere fails. cell_at gives the index,
        // and the report turns it back into a row and column.
        std::vector<uint16_t> expected(kScreenCells, kUntouched);
        for (const Cell& cell : changed) {
            expected[cell_at(cell.row, cell.column)] =
                uint16_t(cell.character | (cell.attribute << 8));
        }
        for (int cell = 0; cell < kScreenCells; ++cell) {
            if (cell_word(cell) != expected[cell]) {
                ADD_FAILURE() << "row " << cell / kScreenColumns << " column "
                              << cell % kScreenColumns << ": got 0x" << std::hex << cell_word(cell)
                              << ", expected 0x" << expected[cell];
            }
        }
    }

    // A region of the buffer (rows from `top`, columns from `left`) as UTF-8 text.
    static std::vector<std::string> region_text(int top, int left, int height, int width) {
        // Only the character bytes are taken, converted from code page 437 to UTF-8, so expected
        // pictures can be written with box-drawing characters.
        std::vector<std::string> rows;
        for (int row = top; row < top + height; ++row) {
            std::string bytes;
            for (int column = left; column < left + width; ++column) {
                bytes += char(cell_word(cell_at(row, column)) & 0xFF);
            }
            rows.push_back(fake_pc::utf8_from_cp437(bytes));
        }
        return rows;
    }
};

// A row takes 160 bytes, 80 cells of 2 bytes each. Row 11 therefore starts at byte 1760, and
// column 40 is 80 bytes further on: 'Q' at byte 1840 and its attribute at 1841.
TEST_F(ScreenBufferTest, BufferBytesAreCharacterThenAttributeRowAfterRow) {
    put_text("Q", cell_at(11, 40), 1, 0x1E00);
    EXPECT_EQ(screen_buffer[11 * 160 + 40 * 2], 'Q');
    EXPECT_EQ(screen_buffer[11 * 160 + 40 * 2 + 1], 0x1E);
}

// put_text writes count cells, each taking its attribute from the high byte of attrword. Cells are
// consecutive indexes, so column 79 runs on into column 0 of the next row. A count of zero or less
// writes nothing.
TEST_F(ScreenBufferTest, PutTextWritesCountCellsInTheHighByteOfTheAttrWord) {
    struct Case {
        const char* what;
        const char* text;
        int row;
        int column;
        int count;
        uint16_t attrword;
        std::vector<Cell> changed;
    };
    const Case cases[] = {
        {"a word in the middle",
         "Text ",
         11,
         40,
         5,
         0x1E00,
         {{11, 40, 'T', 0x1E},
          {11, 41, 'e', 0x1E},
          {11, 42, 'x', 0x1E},
          {11, 43, 't', 0x1E},
          {11, 44, ' ', 0x1E}}},
        {"the low byte of the attrword is ignored",
         "ab",
         0,
         0,
         2,
         0x4F41,
         {{0, 0, 'a', 0x4F}, {0, 1, 'b', 0x4F}}},
        {"only the first count characters",
         "Hello",
         24,
         77,
         3,
         0x0700,
         {{24, 77, 'H', 0x07}, {24, 78, 'e', 0x07}, {24, 79, 'l', 0x07}}},
        {"a run past column 79 goes on in the next row",
         "ABCDE",
         3,
         78,
         5,
         0x7000,
         {{3, 78, 'A', 0x70},
          {3, 79, 'B', 0x70},
          {4, 0, 'C', 0x70},
          {4, 1, 'D', 0x70},
          {4, 2, 'E', 0x70}}},
        {"code page 437 bytes from 0x80 are kept",
         "\xDA\xFF",
         5,
         0,
         2,
         0x0F00,
         {{5, 0, 0xDA, 0x0F}, {5, 1, 0xFF, 0x0F}}},
        {"count 0 writes nothing", "Text", 11, 40, 0, 0x1E00, {}},
        {"a negative count writes nothing", "Text", 11, 40, -3, 0x1E00, {}},
    };
    // The buffer is refilled for each case so one case's writes can't mask another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_cells(kUntouched, 0, kScreenCells);
        put_text(c.text, cell_at(c.row, c.column), c.count, c.attrword);
        expect_only(c.changed);
    }
}

// Unlike put_text, fill_cells stores the full word: 0x4F2A gives character 0x2A ('*') with
// attribute 0x4F.
TEST_F(ScreenBufferTest, FillCellsStoresTheWholeWordInCountCells) {
    struct Case {
        const char* what;
        uint16_t word;
        int row;
        int column;
        int count;
        std::vector<Cell> changed;
    };
    const Case cases[] = {
        {"a run in one row",
         0x4F2A,
         7,
         10,
         3,
         {{7, 10, '*', 0x4F}, {7, 11, '*', 0x4F}, {7, 12, '*', 0x4F}}},
        {"a run past column 79 goes on in the next row",
         0x0720,
         3,
         78,
         5,
         {{3, 78, ' ', 0x07},
          {3, 79, ' ', 0x07},
          {4, 0, ' ', 0x07},
          {4, 1, ' ', 0x07},
          {4, 2, ' ', 0x07}}},
        {"the last cell of the screen", 0x7041, 24, 79, 1, {{24, 79, 'A', 0x70}}},
        {"count 0 writes nothing", 0x0720, 0, 0, 0, {}},
        {"a negative count writes nothing", 0x0720, 0, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_cells(kUntouched, 0, kScreenCells);
        fill_cells(c.word, cell_at(c.row, c.column), c.count);
        expect_only(c.changed);
    }
}

// A blank cell is word 0x0720: a space with attribute 0x07.
TEST_F(ScreenBufferTest, FillingAllCellsBlanksTheWholeScreen) {
    fill_cells(kBlankCell, 0, kScreenCells);
    for (int cell = 0; cell < kScreenCells; ++cell) {
        ASSERT_EQ(cell_word(cell), 0x0720) << "cell " << cell;
    }
}

// The editor's own frame, drawn over a buffer of other words: every cell of rows 5-20 is
// written (edges in the frame's attribute, inside blank), nothing outside.
TEST_F(ScreenBufferTest, EditorFrameCoversRowsFiveToTwentyAcrossTheScreen) {
    // This call covers rows 5 to 20 (top 5, height 16) and columns 0 to 79 (left 0, width 80) with
    // style 1.
    draw_frame(5, 0, 16, 80, 0x0700, 1);
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            uint16_t expected = kUntouched;
            const bool top = row == 5;
            const bool bottom = row == 20;
            const bool side = column == 0 || column == 79;
            // Within the frame rows, cells default to blank. The top and bottom rows take the
            // horizontal line character, and the side columns in between take the vertical one.
            if (row >= 5 && row <= 20) {
                expected = 0x0720;
                if (top || bottom) {
                    expected = 0x07C4;
                }
                if (side && !top && !bottom) {
                    expected = 0x07B3;
                }
            }
            // The corner checks come last so they override the edge values set above.
            if (top && column == 0) {
                expected = 0x07DA;
            }
            if (top && column == 79) {
                expected = 0x07BF;
            }
            if (bottom && column == 0) {
                expected = 0x07C0;
            }
            if (bottom && column == 79) {
                expected = 0x07D9;
            }
            ASSERT_EQ(cell_word(cell_at(row, column)), expected)
                << "row " << row << " column " << column;
        }
    }
}

// The frame is 4 rows by 6 columns from row 2, column 10, so it spans rows 2 to 5 and columns 10
// to 15. Only style 2 draws double lines.
TEST_F(ScreenBufferTest, FrameStyleTwoIsDoubleEveryOtherStyleSingle) {
    struct Case {
        int style;
        std::vector<std::string> picture;
    };
    const std::vector<std::string> single = {"┌────┐", "│    │", "│    │", "└────┘"};
    const std::vector<std::string> double_lines = {"╔════╗", "║    ║", "║    ║", "╚════╝"};
    const Case cases[] = {{0, single}, {1, single}, {2, double_lines}, {3, single}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        fill_cells(kUntouched, 0, kScreenCells);
        draw_frame(2, 10, 4, 6, 0x1E00, c.style);
        EXPECT_EQ(region_text(2, 10, 4, 6), c.picture);
        // One cell around the frame stays as it was.
        EXPECT_EQ(cell_word(cell_at(1, 10)), kUntouched);
        EXPECT_EQ(cell_word(cell_at(6, 15)), kUntouched);
        EXPECT_EQ(cell_word(cell_at(3, 9)), kUntouched);
        EXPECT_EQ(cell_word(cell_at(3, 16)), kUntouched);
    }
}

TEST_F(ScreenBufferTest, FrameCellsTakeTheAttrWordHighByteAndTheInsideItsLowByteAsBlank) {
    // Low byte 0: the inside is plain blanks. Low byte 0x41: ORed with 0x20 it gives 'a'
    // inside, while the lines keep their own characters.
    struct Case {
        uint16_t attrword;
        uint8_t inside;
    };
    for (const Case& c : {Case{0x4F00, ' '}, Case{0x1E41, 'a'}}) {
        SCOPED_TRACE(testing::Message() << "attrword 0x" << std::hex << c.attrword);
        fill_cells(kUntouched, 0, kScreenCells);
        draw_frame(10, 20, 3, 4, c.attrword, 2);
        // Every cell of the 3 by 4 frame, lines and inside alike, takes the high byte of attrword
        // as its attribute.
        const uint8_t attribute = uint8_t(c.attrword >> 8);
        EXPECT_EQ(region_text(10, 20, 3, 4),
                  (std::vector<std::string>{
                      "╔══╗", std::string("║") + char(c.inside) + char(c.inside) + "║", "╚══╝"}));
        for (int row = 10; row < 13; ++row) {
            for (int column = 20; column < 24; ++column) {
                EXPECT_EQ(cell_word(cell_at(row, column)) >> 8, attribute)
                    << "row " << row << " column " << column;
            }
        }
    }
}

}  // namespace
