// The key loop driven by scripted keys on the fake PC: moves, colour steps, captures,
// refusals and the two ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_buffer.h"
#include "editor/editor.h"
#include "target/settings_block.h"
#include "tests/fake_pc.h"
#include "tests/shift_bits.h"

namespace {

using fake_pc::Call;
using fake_pc::pc;

// Scan codes.
constexpr uint16_t kEsc = 1;
constexpr uint16_t kKey1 = 2;
constexpr uint16_t kMinus = 12;
constexpr uint16_t kEquals = 13;
constexpr uint16_t kKeyQ = 16;
constexpr uint16_t kKeyE = 18;
constexpr uint16_t kKeyR = 19;
constexpr uint16_t kKeyT = 20;
constexpr uint16_t kEnter = 28;
constexpr uint16_t kKeyA = 30;
constexpr uint16_t kKeyS = 31;
constexpr uint16_t kKeyD = 32;
constexpr uint16_t kKeyX = 45;
constexpr uint16_t kKeyC = 46;
constexpr uint16_t kSpace = 57;
constexpr uint16_t kF1 = 59;
constexpr uint16_t kF10 = 68;
constexpr uint16_t kUp = 72;
constexpr uint16_t kKeypadMinus = 74;
constexpr uint16_t kKeypadPlus = 78;
constexpr uint16_t kDown = 80;

// Colour values of the file the editor starts on: text 0x1E, highlight 0x70, status 0x4F.
constexpr uint16_t kFileColours[kColourCount] = {1, 14, 7, 0, 4, 15};

struct Key {
    uint16_t scan;
    uint8_t mask;
};

// Where an item's value stands: rows 7-13, the column after its label and one blank.
struct Place {
    int row;
    int column;
};
const Place kValuePlace[8] = {{6, 15},  {7, 15},  {8, 19},  {9, 19},
                              {10, 24}, {11, 24}, {12, 21}, {13, 21}};

class KeyLoopTest : public ::testing::Test {
protected:
    void SetUp() override { fake_pc::reset(); }

    // Loads the settings block of a file and draws the first screen, as the flow does
    // before the loop. Calls recorded so far are those of drawing.
    void start(const uint16_t (&colours)[kColourCount] = kFileColours, uint8_t scan = kKeyQ,
               uint8_t mask = ALT) {
        const uint8_t block[kSettingsBlockSize] = {
            uint8_t(colours[0] << 4 | colours[1]), uint8_t(colours[2] << 4 | colours[3]),
            uint8_t(colours[4] << 4 | colours[5]), scan, mask};
        editor_state = EditorState{};
        fill_editor_state(&editor_state, load_settings(block, 0));
        draw_editor();
        drawn_ = editor_state;
        first_screen_.assign(pc.display, pc.display + kScreenBytes);
        calls_after_draw_ = pc.calls.size();
    }

    // Runs the loop over `keys`; every key must be read and the loop must end on the last.
    EditorOutcome run(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            fake_pc::press(key.scan, key.mask);
        }
        const EditorOutcome outcome = run_editor();
        EXPECT_FALSE(pc.ran_out_of_keys) << "the loop read past the scripted keys";
        EXPECT_TRUE(pc.future.empty()) << "the loop ended before the last scripted key";
        return outcome;
    }

    // Beeps since the first screen was drawn: each sounds three tones, and each tone
    // programs the timer with 0xB6 on port 0x43.
    int beeps() const {
        int programs = 0;
        for (size_t i = calls_after_draw_; i < pc.calls.size(); ++i) {
            const Call& call = pc.calls[i];
            if (call.name == "out" && call.args == std::vector<int>{0x43, 0xB6}) {
                ++programs;
            }
        }
        EXPECT_EQ(programs % 3, 0) << "a signal of other than three tones";
        return programs / 3;
    }

    // Cursor moves since the first screen was drawn.
    std::vector<std::vector<int>> cursor_moves() const {
        std::vector<std::vector<int>> moves;
        for (size_t i = calls_after_draw_; i < pc.calls.size(); ++i) {
            if (pc.calls[i].name == "set_cursor") {
                moves.push_back(pc.calls[i].args);
            }
        }
        return moves;
    }

    static void expect_state(const EditorState& expected) {
        EXPECT_EQ(editor_state.new_key.scan, expected.new_key.scan);
        EXPECT_EQ(editor_state.new_key.mask, expected.new_key.mask);
        EXPECT_EQ(editor_state.old_key.scan, expected.old_key.scan);
        EXPECT_EQ(editor_state.old_key.mask, expected.old_key.mask);
        for (int i = 0; i < kColourCount; ++i) {
            EXPECT_EQ(editor_state.colour_values[i], expected.colour_values[i]) << "colour " << i;
        }
        EXPECT_EQ(editor_state.text_attrword, expected.text_attrword);
        EXPECT_EQ(editor_state.highlight_attrword, expected.highlight_attrword);
        EXPECT_EQ(editor_state.status_attrword, expected.status_attrword);
    }

    // The displayed New Hot Key row: label, then `shown` in reverse video from column 15,
    // then blanks in the normal attribute up to the frame's side.
    static void expect_new_hot_key_row(const std::string& shown) {
        EXPECT_EQ(fake_pc::shown_text(7),
                  "│ New Hot Key: " + shown + std::string(64 - shown.size(), ' ') + "│");
        for (int column = 0; column < 80; ++column) {
            const bool reverse = column >= 15 && column < 15 + int(shown.size());
            EXPECT_EQ(fake_pc::shown_attr(7, column), reverse ? 0x70 : 0x07) << "column " << column;
        }
    }

    // The displayed sample panel: every cell of each piece in its pair's attribute.
    static void expect_panel(uint8_t text, uint8_t highlight, uint8_t status) {
        struct Piece {
            int row;
            int column;
            int length;
            uint8_t attribute;
        };
        const Piece pieces[] = {{10, 40, 21, text}, {11, 40, 5, text},  {11, 45, 11, highlight},
                                {11, 56, 5, text},  {12, 40, 21, text}, {13, 48, 6, status}};
        for (const Piece& piece : pieces) {
            for (int column = piece.column; column < piece.column + piece.length; ++column) {
                EXPECT_EQ(fake_pc::shown_attr(piece.row, column), piece.attribute)
                    << "row " << piece.row << " column " << column;
            }
        }
    }

    bool display_unchanged_since_draw() const {
        return std::vector<uint8_t>(pc.display, pc.display + kScreenBytes) == first_screen_;
    }

    EditorState drawn_{};
    std::vector<uint8_t> first_screen_;
    size_t calls_after_draw_ = 0;
};

TEST_F(KeyLoopTest, UpFromTheStartWrapsToForegroundStatus) {
    start();
    EXPECT_EQ(run({{kUp, 0}, {kEsc, 0}}), kEditorAbort);
    EXPECT_EQ(editor_state.current_item, 7);
    EXPECT_EQ(cursor_moves(), (std::vector<std::vector<int>>{{13, 21}}));
    EXPECT_EQ(pc.display_copies, 1) << "a move redraws nothing";
    EXPECT_EQ(beeps(), 0);
}

TEST_F(KeyLoopTest, DownFromForegroundStatusWrapsToNewHotKey) {
    start();
    EXPECT_EQ(run({{kUp, 0}, {kDown, 0}, {kEsc, 0}}), kEditorAbort);
    EXPECT_EQ(editor_state.current_item, 1);
    EXPECT_EQ(cursor_moves(), (std::vector<std::vector<int>>{{13, 21}, {7, 15}}));
    EXPECT_EQ(pc.display_copies, 1);
}

TEST_F(KeyLoopTest, MovesVisitItemsOneToSevenInBothDirections) {
    struct Case {
        uint16_t scan;
        std::vector<int> items;
    };
    const Case cases[] = {{kDown, {2, 3, 4, 5, 6, 7, 1, 2}}, {kUp, {7, 6, 5, 4, 3, 2, 1, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan == kDown ? "Down" : "Up");
        fake_pc::reset();
        start();
        std::vector<Key> keys(c.items.size(), Key{c.scan, 0});
        keys.push_back({kEsc, 0});
        EXPECT_EQ(run(keys), kEditorAbort);
        std::vector<std::vector<int>> expected;
        for (int item : c.items) {
            expected.push_back({kValuePlace[item].row, kValuePlace[item].column});
        }
        EXPECT_EQ(cursor_moves(), expected);
        EXPECT_EQ(editor_state.current_item, c.items.back());
        EXPECT_TRUE(display_unchanged_since_draw());
        EXPECT_EQ(pc.display_copies, 1);
    }
}

// One colour key on one item: the new value in the EditorState and on the screen at the
// item's value column, the sample panel in the new colours, no signal, the cursor where
// the moves put it.
TEST_F(KeyLoopTest, ColourKeysStepAndToggleWithWrap) {
    struct Case {
        const char* what;
        int item;
        uint16_t before;
        Key key;
        uint16_t after;
    };
    const Case cases[] = {
        {"keypad plus", 2, 14, {kKeypadPlus, 0}, 15},
        {"keypad plus wraps 15 to 0", 3, 15, {kKeypadPlus, 0}, 0},
        {"= wraps 15 to 0", 4, 15, {kEquals, 0}, 0},
        {"= raises", 5, 4, {kEquals, 0}, 5},
        {"minus wraps 0 to 15", 6, 0, {kMinus, 0}, 15},
        {"keypad minus wraps 0 to 15", 7, 0, {kKeypadMinus, 0}, 15},
        {"keypad minus lowers", 2, 9, {kKeypadMinus, 0}, 8},
        {"Space 3 to 11", 3, 3, {kSpace, 0}, 11},
        {"Space 11 to 3", 3, 11, {kSpace, 0}, 3},
        {"Space 7 to 15", 4, 7, {kSpace, 0}, 15},
        {"Space 8 to 0", 5, 8, {kSpace, 0}, 0},
        {"Space 15 to 7", 6, 15, {kSpace, 0}, 7},
        {"Space 0 to 8", 7, 0, {kSpace, 0}, 8},
        {"Shift with = raises like plus", 7, 5, {kEquals, LS}, 6},
        {"Caps Lock with minus lowers", 2, 5, {kMinus, CAPS}, 4},
        {"Num Lock with keypad plus wraps", 4, 15, {kKeypadPlus, NUM}, 0},
        {"Scroll Lock with keypad minus", 5, 1, {kKeypadMinus, SCROLL}, 0},
        {"Ctrl+Alt with =", 6, 2, {kEquals, CTRL | ALT}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_pc::reset();
        uint16_t colours[kColourCount];
        for (int i = 0; i < kColourCount; ++i) {
            colours[i] = kFileColours[i];
        }
        colours[c.item - 2] = c.before;
        start(colours);

        std::vector<Key> keys(size_t(c.item - 1), Key{kDown, 0});
        keys.push_back(c.key);
        keys.push_back({kEsc, 0});
        EXPECT_EQ(run(keys), kEditorAbort);

        colours[c.item - 2] = c.after;
        for (int i = 0; i < kColourCount; ++i) {
            EXPECT_EQ(editor_state.colour_values[i], colours[i]) << "colour " << i;
        }
        const Place place = kValuePlace[c.item];
        std::string value = std::to_string(c.after) + " ";
        value.resize(3, ' ');  // a one-digit value leaves blanks where two digits stood
        EXPECT_EQ(fake_pc::shown_row(place.row).substr(place.column, 3), value);
        for (int column = place.column; column < place.column + 3; ++column) {
            EXPECT_EQ(fake_pc::shown_attr(place.row, column), 0x07);
        }
        const uint8_t text = uint8_t(colours[0] << 4 | colours[1]);
        const uint8_t highlight = uint8_t(colours[2] << 4 | colours[3]);
        const uint8_t status = uint8_t(colours[4] << 4 | colours[5]);
        expect_panel(text, highlight, status);
        EXPECT_EQ(editor_state.text_attrword, text << 8);
        EXPECT_EQ(editor_state.highlight_attrword, highlight << 8);
        EXPECT_EQ(editor_state.status_attrword, status << 8);

        EXPECT_EQ(beeps(), 0);
        EXPECT_EQ(pc.display_copies, 2) << "one show after the change";
        EXPECT_EQ(cursor_moves().size(), size_t(c.item - 1)) << "only moves move the cursor";
        EXPECT_EQ(editor_state.new_key.scan, kKeyQ);
        EXPECT_EQ(editor_state.new_key.mask, ALT);
    }
}

TEST_F(KeyLoopTest, ColourKeysOnNewHotKeyBeepAndChangeNothing) {
    for (uint16_t scan : {kMinus, kEquals, kSpace, kKeypadMinus, kKeypadPlus}) {
        SCOPED_TRACE(testing::Message() << "scan " << scan);
        fake_pc::reset();
        start();
        EXPECT_EQ(run({{scan, 0}, {kEsc, 0}}), kEditorAbort);
        EXPECT_EQ(beeps(), 1);
        expect_state(drawn_);
        EXPECT_EQ(pc.display_copies, 1);
        EXPECT_TRUE(display_unchanged_since_draw());
    }
}

TEST_F(KeyLoopTest, UnknownKeysWithoutModifiersBeepAndChangeNothing) {
    // Named keys, keys without a name and scan codes outside the key table alike.
    for (uint16_t scan : {kKeyA, kEnter, kF1, kKey1, uint16_t(75), uint16_t(14), uint16_t(0),
                          uint16_t(42), uint16_t(84), uint16_t(93), uint16_t(120), uint16_t(255)}) {
        SCOPED_TRACE(testing::Message() << "scan " << scan);
        for (int item : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "item " << item);
            fake_pc::reset();
            start();
            std::vector<Key> keys(size_t(item - 1), Key{kDown, 0});
            keys.push_back({scan, 0});
            keys.push_back({kEsc, 0});
            EXPECT_EQ(run(keys), kEditorAbort);
            EXPECT_EQ(beeps(), 1);
            expect_state(drawn_);
            EXPECT_EQ(editor_state.current_item, item);
            EXPECT_TRUE(display_unchanged_since_draw());
        }
    }
}

TEST_F(KeyLoopTest, EscEndsWithAbortAndNothingElse) {
    start();
    EXPECT_EQ(run({{kEsc, 0}}), kEditorAbort);
    for (size_t i = calls_after_draw_; i < pc.calls.size(); ++i) {
        const std::string& name = pc.calls[i].name;
        EXPECT_TRUE(name == "key_waiting" || name == "read_key" || name == "shift_byte")
            << "call " << name;
    }
    expect_state(drawn_);
    EXPECT_TRUE(display_unchanged_since_draw());
}

// With a modifier held or a lock on, every named key on New Hot Key is captured: shown in
// reverse video from column 15 and kept as the new hot key, Esc, F10, Up and Down included.
TEST_F(KeyLoopTest, ModifiedNamedKeysOnNewHotKeyAreCaptured) {
    struct Case {
        Key key;
        std::string shown;
    };
    const Case table[] = {
        {{kEsc, CAPS}, "(Caps) ESC"},
        {{kF10, NUM}, "(Num) F10"},
        {{kUp, SCROLL}, "(Scroll) Up"},
        {{kDown, NUM | CAPS}, "(Num)(Caps) Down"},
        {{kKeyT, ALT}, "(Alt) T"},
        {{kKeyC, CTRL | ALT}, "(Ctrl)(Alt) C"},
        {{kF1, RS | NUM}, "(R_Shift)(Num) F1"},
        {{kEquals, LS}, "(L_Shift) ="},
        {{kMinus, ALT}, "(Alt) -"},
        {{kKeypadPlus, CTRL}, "(Ctrl) Plus"},
        {{83, ALT | CTRL}, "(Ctrl)(Alt) Del"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.shown);
        fake_pc::reset();
        start();
        EXPECT_EQ(run({c.key, {kEsc, 0}}), kEditorAbort);
        EXPECT_EQ(editor_state.new_key.scan, c.key.scan);
        EXPECT_EQ(editor_state.new_key.mask, c.key.mask);
        EXPECT_EQ(editor_state.old_key.scan, kKeyQ);
        EXPECT_EQ(editor_state.old_key.mask, ALT);
        EXPECT_EQ(editor_state.current_item, 1);
        expect_new_hot_key_row(c.shown);
        EXPECT_EQ(fake_pc::shown_text(6), "│ Old Hot Key: (Alt) Q" + std::string(57, ' ') + "│");
        EXPECT_EQ(pc.display_copies, 2) << "the capture is shown at once";
        EXPECT_TRUE(cursor_moves().empty());
        EXPECT_EQ(beeps(), 0);
    }
}

// Every scan code of the key table under Caps Lock: a named key is captured and shown by
// its name, a key without a name (none, the modifier and lock keys, Space) is dropped.
TEST_F(KeyLoopTest, EveryKeyOfTheTableIsCapturedByItsNameOrDropped) {
    // Scan codes 0-83, eight to a line; "" for a key without a name.
    const char* const names[84] = {
        "",      " ESC",  " 1",     " 2",    " 3",     " 4",     " 5",    " 6",      // 0-7
        " 7",    " 8",    " 9",     " 0",    " -",     " =",     " BS",   " Tab",    // 8-15
        " Q",    " W",    " E",     " R",    " T",     " Y",     " U",    " I",      // 16-23
        " O",    " P",    " [",     " ]",    " Enter", "",       " A",    " S",      // 24-31
        " D",    " F",    " G",     " H",    " J",     " K",     " L",    " ;",      // 32-39
        " '",    " `",    "",       " \\",   " Z",     " X",     " C",    " V",      // 40-47
        " B",    " N",    " M",     " ,",    " .",     " /",     "",      " PrtSc",  // 48-55
        "",      "",      "",       " F1",   " F2",    " F3",    " F4",   " F5",     // 56-63
        " F6",   " F7",   " F8",    " F9",   " F10",   "",       "",      " Home",   // 64-71
        " Up",   " PgUp", " Minus", " Left", " 5",     " Right", " Plus", " End",    // 72-79
        " Down", " PgDn", " Ins",   " Del",                                          // 80-83
    };
    for (uint16_t scan = 0; scan < 84; ++scan) {
        SCOPED_TRACE(testing::Message() << "scan " << scan);
        fake_pc::reset();
        start();
        EXPECT_EQ(run({{scan, CAPS}, {kEsc, 0}}), kEditorAbort);
        const std::string name = names[scan];
        if (name.empty()) {
            expect_state(drawn_);
            EXPECT_TRUE(display_unchanged_since_draw());
        } else {
            EXPECT_EQ(editor_state.new_key.scan, scan);
            EXPECT_EQ(editor_state.new_key.mask, CAPS);
            expect_new_hot_key_row("(Caps)" + name);
        }
        EXPECT_EQ(beeps(), 0);
    }
}

TEST_F(KeyLoopTest, SecondCaptureReplacesTheFirstOnABlankedRow) {
    start();
    const uint8_t everything = RS | LS | CTRL | ALT | SCROLL | NUM | CAPS;
    EXPECT_EQ(run({{kEnter, everything}, {kKeyQ, CTRL}, {kEsc, 0}}), kEditorAbort);
    ASSERT_EQ(pc.screens.size(), 3u);
    EXPECT_EQ(editor_state.new_key.scan, kKeyQ);
    EXPECT_EQ(editor_state.new_key.mask, CTRL);
    expect_new_hot_key_row("(Ctrl) Q");
    // The first capture, as it was shown, ran to column 68.
    const std::string first(pc.screens[1].begin() + 7 * 160, pc.screens[1].begin() + 8 * 160);
    std::string first_text;
    for (size_t i = 0; i < first.size(); i += 2) {
        first_text += first[i];
    }
    EXPECT_EQ(first_text.substr(15, 54), "(R_Shift)(L_Shift)(Ctrl)(Alt)(Scroll)(Num)(Caps) Enter");
}

// On a colour row a modifier or lock never captures, ends or moves: minus, equals and
// the keypad keys step (tested above), Space and unnamed keys are dropped silently, every
// other named key beeps.
TEST_F(KeyLoopTest, ModifiedKeysOnAColourRowBeepOrAreDropped) {
    struct Case {
        const char* what;
        Key key;
        int beeps;
    };
    const Case cases[] = {
        {"Caps Lock with Esc", {kEsc, CAPS}, 1},
        {"Num Lock with F10", {kF10, NUM}, 1},
        {"Scroll Lock with Up", {kUp, SCROLL}, 1},
        {"Caps Lock with Down", {kDown, CAPS}, 1},
        {"Alt with A", {kKeyA, ALT}, 1},
        {"Ctrl with Enter", {kEnter, CTRL}, 1},
        {"Caps Lock with Space", {kSpace, CAPS}, 0},
        {"Shift with Space", {kSpace, LS}, 0},
        {"Shift with F10 (93)", {93, RS}, 0},
        {"Alt with 1 (120)", {120, ALT}, 0},
        {"the Alt key itself", {56, ALT}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_pc::reset();
        start();
        EXPECT_EQ(run({{kDown, 0}, {kDown, 0}, c.key, {kEsc, 0}}), kEditorAbort);
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_EQ(editor_state.current_item, 3);
        EXPECT_EQ(cursor_moves().size(), 2u);
        expect_state(drawn_);
        EXPECT_TRUE(display_unchanged_since_draw());
    }
}

// Keys that cannot be part of a hot key are dropped without a sound when a modifier is
// held or a lock is on: scan 0, scan codes past the key table, and keys without a name.
TEST_F(KeyLoopTest, ModifiedKeysWithoutANameAreIgnoredSilently) {
    const Key keys[] = {
        {93, RS},                                                     // Shift+F10
        {120, ALT},                                                   // Alt+1
        {kSpace, LS}, {0, ALT}, {84, CTRL}, {255, CAPS}, {29, CTRL},  // Ctrl
        {42, LS},                                                     // left Shift
        {54, RS},                                                     // right Shift
        {56, ALT},                                                    // Alt
        {58, CAPS},                                                   // Caps Lock
        {69, NUM},                                                    // Num Lock
        {70, SCROLL},                                                 // Scroll Lock
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(testing::Message() << "scan " << key.scan << " mask " << int(key.mask));
        fake_pc::reset();
        start();
        EXPECT_EQ(run({key, {kEsc, 0}}), kEditorAbort);
        EXPECT_EQ(beeps(), 0);
        expect_state(drawn_);
        EXPECT_EQ(editor_state.current_item, 1);
        EXPECT_EQ(pc.display_copies, 1);
        EXPECT_TRUE(display_unchanged_since_draw());
    }
}

// F10 with a refused hot key: the refusal bright white on row 15 from column 2, the
// signal, then any key (here Esc, which must not end the editor) erases exactly those
// cells and the editor reads on with nothing changed.
TEST_F(KeyLoopTest, EveryRefusalIsShownSoundedAndErased) {
    struct Case {
        Key file_key;
        std::string text;
    };
    const Case cases[] = {
        {{kKeyQ, 0}, "No shift key set"},
        {{0, 0}, "No shift key set"},
        {{kKeyT, ALT}, "ALT T: used to terminate the program"},
        {{kKeyS, ALT}, "ALT S: used to suspend the program"},
        {{kKeyC, CTRL}, "CTRL C: used as PageDown"},
        {{kKeyD, CTRL}, "CTRL D: used as Right"},
        {{kKeyE, CTRL}, "CTRL E: used as Up"},
        {{kKeyR, CTRL}, "CTRL R: used as PageUp"},
        {{kKeyS, CTRL}, "CTRL S: used as Left"},
        {{kKeyX, CTRL}, "CTRL X: used as Down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fake_pc::reset();
        start(kFileColours, uint8_t(c.file_key.scan), c.file_key.mask);
        EXPECT_EQ(run({{kF10, 0}, {kEsc, 0}, {kDown, 0}, {kEsc, 0}}), kEditorAbort);

        // Screens: the first, the refusal, the refusal erased.
        ASSERT_EQ(pc.screens.size(), 3u);
        const std::string message = c.text + " -- Hit any key to resume";
        const int first_cell = 15 * 80 + 2;
        for (int cell = 0; cell < kScreenCells; ++cell) {
            const bool in_message = cell >= first_cell && cell < first_cell + int(message.size());
            const uint8_t character = pc.screens[1][cell * 2];
            const uint8_t attribute = pc.screens[1][cell * 2 + 1];
            if (in_message) {
                EXPECT_EQ(character, uint8_t(message[cell - first_cell])) << "cell " << cell;
                EXPECT_EQ(attribute, 0x0F) << "cell " << cell;
            } else {
                EXPECT_EQ(character, pc.screens[0][cell * 2]) << "cell " << cell;
                EXPECT_EQ(attribute, pc.screens[0][cell * 2 + 1]) << "cell " << cell;
            }
        }
        EXPECT_EQ(pc.screens[2], pc.screens[0]) << "the refusal is not erased exactly";

        // Shown, then the signal, then the key that resumes, then erased.
        std::vector<std::string> order;
        for (size_t i = calls_after_draw_; i < pc.calls.size(); ++i) {
            const Call& call = pc.calls[i];
            if (call.name == "copy_to_display") {
                order.push_back("show");
            } else if (call.name == "out" && call.args == std::vector<int>{0x43, 0xB6}) {
                if (order.back() != "beep") {
                    order.push_back("beep");
                }
            } else if (call.name == "read_key") {
                order.push_back("key");
            }
        }
        EXPECT_EQ(order,
                  (std::vector<std::string>{"key", "show", "beep", "key", "show", "key", "key"}));
        EXPECT_EQ(beeps(), 1);

        expect_state(drawn_);
        EXPECT_EQ(editor_state.current_item, 2) << "the editor reads on after the refusal";
        EXPECT_EQ(cursor_moves(), (std::vector<std::vector<int>>{{8, 19}}));
    }
}

TEST_F(KeyLoopTest, CapturedAltTIsRefusedAndStaysCaptured) {
    start();
    EXPECT_EQ(run({{kKeyT, ALT}, {kF10, 0}, {kKeyA, 0}, {kEsc, 0}}), kEditorAbort);
    ASSERT_EQ(pc.screens.size(), 4u);
    std::string refusal_row;
    for (int column = 2; column < 80; ++column) {
        refusal_row += char(pc.screens[2][(15 * 80 + column) * 2]);
    }
    EXPECT_EQ(refusal_row.substr(0, 61),
              "ALT T: used to terminate the program -- Hit any key to resume");
    EXPECT_EQ(pc.screens[3], pc.screens[1]);
    EXPECT_EQ(editor_state.new_key.scan, kKeyT);
    EXPECT_EQ(editor_state.new_key.mask, ALT);
    expect_new_hot_key_row("(Alt) T");
    EXPECT_EQ(beeps(), 1);
}

// The reserved keys are refused only with Alt alone or Ctrl alone: any other mask, locks
// included, is accepted and F10 ends the editor with Write.
TEST_F(KeyLoopTest, AcceptedHotKeysEndWithWrite) {
    const Key keys[] = {
        {kKeyT, CTRL | ALT}, {kKeyT, ALT | NUM},     {kKeyQ, CTRL}, {kKeyS, ALT | CAPS},
        {kKeyX, CTRL | RS},  {kKeyC, CTRL | SCROLL}, {kKeyT, CTRL}, {kKeyC, ALT},
        {kF1, LS},           {kEsc, CAPS},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(testing::Message() << "scan " << key.scan << " mask " << int(key.mask));
        fake_pc::reset();
        start();
        EXPECT_EQ(run({key, {kF10, 0}}), kEditorWrite);
        EXPECT_EQ(editor_state.new_key.scan, key.scan);
        EXPECT_EQ(editor_state.new_key.mask, key.mask);
        EXPECT_EQ(beeps(), 0);
        EXPECT_EQ(pc.display_copies, 2) << "no refusal shown";
    }
}

TEST_F(KeyLoopTest, FileHotKeyIsCheckedOnItsWholeMask) {
    // Bit 7 is kept as found, so 0x88 and 0x84 are neither Alt alone nor Ctrl alone.
    const Key file_keys[] = {{kKeyQ, ALT}, {kKeyT, 0x88}, {kKeyS, 0x84}, {200, 0x80}};
    for (const Key& key : file_keys) {
        SCOPED_TRACE(testing::Message() << "scan " << key.scan << " mask " << int(key.mask));
        fake_pc::reset();
        start(kFileColours, uint8_t(key.scan), key.mask);
        EXPECT_EQ(run({{kF10, 0}}), kEditorWrite);
        expect_state(drawn_);
        EXPECT_EQ(beeps(), 0);
    }
}

}  // namespace
