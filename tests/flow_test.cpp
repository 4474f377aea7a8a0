// The whole run in-process: in-memory files with injected failures, the fake PC with
// scripted keys.
#include "app/flow.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "console/pc_keyboard.h"
#include "editor/editor.h"
#include "editor/tables.h"
#include "tests/fake_pc.h"
#include "tests/fake_system.h"
#include "tests/shift_bits.h"
#include "tools/target_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Scan codes; fake_pc::press puts them in the key word's high byte.
constexpr uint16_t kEsc = 1;
constexpr uint16_t kF10 = 68;
constexpr uint16_t kScanX = 45;

// The file's usual settings: text 0x1E, highlight 0x70, status 0x4F, hot key Alt+Q.
const Bytes kFileSettings = {0x1E, 0x70, 0x4F, 0x10, 0x08};

// A target of `size` bytes with the marker at `marker` (or none when negative) followed
// by as many of `block` as fit.
Bytes make_target(size_t size, long marker, const Bytes& block = kFileSettings) {
    // A negative marker builds a target with no marker at all.
    if (marker < 0) {
        return build_target(size, {}, {});
    }
    return build_target(size, {size_t(marker)}, block);
}

// Handed to fake_system so that each standard error write can be checked against the fake
// console's state.
bool console_is_open() {
    return fake_pc::pc.console_open;
}

class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        fake_pc::reset();
        fake_system::reset();
        // Set after fake_system::reset, which would otherwise clear the hook again.
        fake_system::sys.console_is_open = console_is_open;
    }

    static const std::string& errors() { return fake_system::sys.error_output; }
    // at() throws when the file is absent, which fails the test rather than comparing against an
    // empty file.
    static Bytes file(const std::string& name) { return fake_system::sys.files.at(name); }
    static bool exists(const std::string& name) { return fake_system::has_file(name); }
};

// --- Checks before the editor ---------------------------------------------------------

struct LoadFailure {
    const char* what;
    void (*arrange)();
    const char* message;
};

// Each case arranges one failure on a fresh state and gives the exact standard error text
// expected; run, show and set are all checked against this one table.
const LoadFailure kLoadFailures[] = {
    {"no QM.EXE", [] {}, "QM.EXE: file not found\n"},
    {"empty", [] { fake_system::put_file("QM.EXE", {}); }, "QM.EXE: 0 illegal file size\n"},
    {"one byte too large", [] { fake_system::put_file("QM.EXE", make_target(20001, 100)); },
     "QM.EXE: 20001 illegal file size\n"},
    {"a length beyond 32 bits",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
         // The reported length is 500 + (2^40 - 500) = 2^40 = 1099511627776, the number the
         // message must print in full.
         fake_system::sys.length_offset = (int64_t(1) << 40) - 500;
     },
     "QM.EXE: 1099511627776 illegal file size\n"},
    {"not opened for another reason than a missing file",
     [] { fake_system::sys.load_failure_reason = "Too many open files"; },
     "QM.EXE: file not found\nQM.EXE: Too many open files\n"},
    {"read error",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
         // A shortfall of 500 makes the 500-byte read return 0 bytes, and the reason then adds a
         // second line.
         fake_system::sys.read_shortfall = 500;
         fake_system::sys.load_failure_reason = "Input/output error";
     },
     "read failed\nQM.EXE: Input/output error\n"},
    {"no room",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
         fake_system::sys.fail_allocation = true;
     },
     "not enough memory\n"},
    {"short read",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
         // One byte short gives 499; with no load failure reason set, only "read failed" is
         // printed.
         fake_system::sys.read_shortfall = 1;
     },
     "read failed\n"},
    {"no marker", [] { fake_system::put_file("QM.EXE", make_target(500, -1)); },
     "string: resident start not in file QM.EXE\n"},
    {"marker cut short at the end", [] { fake_system::put_file("QM.EXE", make_target(500, 490)); },
     "string: resident start not in file QM.EXE\n"},
    {"settings block cut short",
     [] { fake_system::put_file("QM.EXE", make_target(500, 500 - 14 - 4)); },
     "QM.EXE: settings block truncated\n"},
    {"marker at the very end", [] { fake_system::put_file("QM.EXE", make_target(500, 486)); },
     "QM.EXE: settings block truncated\n"},
};

TEST_F(Flow, LoadFailuresPrintTheirMessageAndLeaveScreenAndFilesAlone) {
    for (const LoadFailure& failure : kLoadFailures) {
        SCOPED_TRACE(failure.what);
        // The fixture runs SetUp once per test, so each table case calls it again to start from a
        // clean machine and file system.
        SetUp();
        failure.arrange();
        // A backup is present so the comparison proves that no failure creates, replaces or
        // removes it.
        fake_system::put_file("QM.BAK", {1, 2, 3});
        const auto files_before = fake_system::sys.files;
        EXPECT_EQ(run_qmk(), 1);
        EXPECT_EQ(errors(), failure.message);
        EXPECT_EQ(fake_system::sys.files, files_before);
        EXPECT_TRUE(fake_pc::calls_named("open_console").empty());
        EXPECT_EQ(fake_pc::pc.display_copies, 0);
    }
}

TEST_F(Flow, AcceptsTheLargestFileAndABlockEndingAtTheLastByte) {
    // 20000 is the largest size accepted, since 20001 is refused; in the 300-byte image, 14 marker
    // bytes plus 5 block bytes start at 281 and end at byte 299, the last one.
    for (const Bytes& image : {make_target(20000, 19000), make_target(300, 300 - 19)}) {
        SetUp();
        fake_system::put_file("QM.EXE", image);
        fake_pc::press(kEsc);
        EXPECT_EQ(run_qmk(), 0);
        EXPECT_EQ(errors(), "");
        EXPECT_GT(fake_pc::pc.display_copies, 0);
        EXPECT_EQ(file("QM.EXE"), image);
    }
}

TEST_F(Flow, ConsoleRefusalEndsTheRunAfterTheFileChecks) {
    fake_system::put_file("QM.EXE", make_target(500, 100));
    fake_pc::pc.open_refusal = "qmk: not a terminal";
    EXPECT_EQ(run_qmk(), 1);
    EXPECT_EQ(errors(), "qmk: not a terminal\n");
    EXPECT_EQ(fake_pc::pc.display_copies, 0);
    // Only QM.EXE exists, so no backup or temporary file was made.
    EXPECT_EQ(fake_system::sys.files.size(), 1u);
}

// --- Abort ----------------------------------------------------------------------------

TEST_F(Flow, EscBlanksTheScreenParksTheCursorAndTouchesNoFile) {
    const Bytes image = make_target(2000, 700);
    fake_system::put_file("QM.EXE", image);
    fake_system::put_file("QM.BAK", {9, 9});
    // Alt+X is captured before Esc, showing that a change made in the editor is still discarded by
    // Esc.
    fake_pc::press(kScanX, ALT);  // a capture, then Esc: nothing is written all the same
    fake_pc::press(kEsc);
    EXPECT_EQ(run_qmk(), 0);
    EXPECT_FALSE(fake_pc::pc.ran_out_of_keys);
    EXPECT_EQ(file("QM.EXE"), image);
    EXPECT_EQ(file("QM.BAK"), (Bytes{9, 9}));
    EXPECT_EQ(fake_system::sys.files.size(), 2u);
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(fake_pc::shown_row(row), std::string(80, ' ')) << "row " << row;
    }
    // The cursor is parked at row 23, column 0 of the blanked screen.
    EXPECT_EQ(fake_pc::pc.cursor_row, 23);
    EXPECT_EQ(fake_pc::pc.cursor_column, 0);
    EXPECT_FALSE(fake_pc::pc.console_open);
    // Closing the console must be the very last PC call, after the blanking and cursor moves.
    const std::string last = fake_pc::pc.calls.back().name;
    EXPECT_EQ(last, "close_console");
}

// --- Write ----------------------------------------------------------------------------

TEST_F(Flow, WriteKeepsThePreviousFileAsBackupAndChangesOnlyTheBlock) {
    // With the marker at 3000 the block starts at 3014: text 3014, highlight 3015, status 3016,
    // hot-key scan 3017, mask 3018.
    const Bytes image = make_target(5000, 3000, {0x1E, 0x70, 0x4F, 0x10, 0x08});
    fake_system::put_file("QM.EXE", image);
    fake_system::put_file("QM.BAK", {7});
    fake_pc::press(80);           // Down: Background Text
    fake_pc::press(78);           // keypad plus: 1 -> 2
    fake_pc::press(72);           // Up: back to New Hot Key
    fake_pc::press(kScanX, ALT);  // Alt+X
    fake_pc::press(kF10);
    EXPECT_EQ(run_qmk(), 0);
    EXPECT_EQ(errors(), "");
    EXPECT_FALSE(fake_pc::pc.ran_out_of_keys);

    Bytes expected = image;
    // Keypad plus raises the background nibble from 1 to 2, so text 0x1E becomes 0x2E with the
    // foreground unchanged.
    expected[3014] = 0x2E;
    expected[3017] = kScanX;
    expected[3018] = ALT;
    EXPECT_EQ(fake_system::sys.replaced_image, expected);
    const std::vector<std::string> expected_log = {"open QM.EXE", "close QM.EXE", "replace"};
    EXPECT_EQ(fake_system::sys.log, expected_log);
}

TEST_F(Flow, WriteWithNothingChangedRewritesTheSameBytes) {
    // Marker 0 puts the block at bytes 14 to 18, scan 0x14 with mask 0x0C.
    const Bytes image = make_target(800, 0, {0x07, 0x70, 0x0F, 0x14, 0x0C});  // Ctrl+Alt+T
    fake_system::put_file("QM.EXE", image);
    fake_pc::press(kF10);
    EXPECT_EQ(run_qmk(), 0);
    EXPECT_EQ(file("QM.EXE"), image);
    // A write with no change still copies the old QM.EXE to QM.BAK, so both equal the original
    // image.
    EXPECT_EQ(file("QM.BAK"), image);
}

TEST_F(Flow, RefusedStoredKeyIsNotWrittenUntilANewOneIsCaptured) {
    // The file's own key has no modifier: F10 is refused, any key resumes, then Esc.
    const Bytes image = make_target(800, 50, {0x1E, 0x70, 0x4F, 0x10, 0x00});
    fake_system::put_file("QM.EXE", image);
    fake_pc::press(kF10);
    fake_pc::press(57);  // any key
    fake_pc::press(kEsc);
    EXPECT_EQ(run_qmk(), 0);
    EXPECT_FALSE(fake_pc::pc.ran_out_of_keys);
    // No backup appears because the refused key stopped the write, and Esc then ended without one.
    EXPECT_EQ(fake_system::sys.files.size(), 1u);
    EXPECT_EQ(file("QM.EXE"), image);
}

struct WriteFailureCase {
    WriteReport report;
    const char* lines;  // everything on standard error
};

// Each injected report is paired with the exact lines it must produce, including a path longer
// than any short message buffer, which must appear whole.
const WriteFailureCase kWriteFailures[] = {
    {{kWriteRenameFailed, "QM.BAK", "Is a directory"}, "rename failed\nQM.BAK: Is a directory\n"},
    {{kWriteCantOpenFile, "QM.$$$", "Permission denied"},
     "QM.EXE: can't open the file\nQM.$$$: Permission denied\n"},
    {{kWriteWriteFailed, "QM.$$$", "disk full"}, "write failed\nQM.$$$: disk full\n"},
    {{kWriteCloseFailed, "QM.$$$", "Input/output error"},
     "close failed\nQM.$$$: Input/output error\n"},
    {{kWriteInUse, "/tmp/x/QM.EXE", "Resource temporarily unavailable"},
     "QM.EXE: in use by another qmk, nothing written\n"
     "/tmp/x/QM.EXE: Resource temporarily unavailable\n"},
    {{kWriteChanged, "QM.EXE", "not the file that was read"},
     "QM.EXE: changed since it was read, nothing written\nQM.EXE: not the file that was read\n"},
    {{kWriteCantOpenFile,
      "/a/directory/with/a/name/longer/than/any/message/buffer/of/the/program/would/hold/"
      "without/cutting/it/short/somewhere/in/the/middle/QM.$$$",
      "Permission denied"},
     "QM.EXE: can't open the file\n/a/directory/with/a/name/longer/than/any/message/buffer/of/"
     "the/program/would/hold/without/cutting/it/short/somewhere/in/the/middle/QM.$$$: "
     "Permission denied\n"},
    {{kWriteNotConfirmed, ".", "Input/output error"},
     "QM.EXE: the new file is in place but not confirmed on the disk\n.: Input/output error\n"},
};

// The report's first line is looked up by the failure's value.
TEST(WriteFailureLines, EachLineSitsAtItsFailure) {
    EXPECT_TRUE(write_failure_lines_in_order());
}

TEST_F(Flow, EveryWriteFailurePrintsItsLinesAfterTheConsoleIsClosed) {
    const Bytes image = make_target(3000, 1000, {0x1E, 0x70, 0x4F, 0x10, 0x08});
    Bytes edited = image;
    // Only the scan byte at 1014 + 3 changes, because the file's mask is already ALT.
    edited[1014 + 3] = kScanX;
    for (const WriteFailureCase& failure : kWriteFailures) {
        SCOPED_TRACE(failure.lines);
        SetUp();
        fake_system::put_file("QM.EXE", image);
        fake_system::sys.replace_report = failure.report;
        fake_pc::press(kScanX, ALT);
        fake_pc::press(kF10);
        EXPECT_EQ(run_qmk(), 1);
        EXPECT_EQ(errors(), failure.lines);
        // Every failure line must come after the console is closed, never while the screen is
        // still taken over.
        EXPECT_FALSE(fake_system::sys.wrote_error_on_open_console);
        EXPECT_EQ(fake_system::sys.replaced_image, edited);
        // The cursor is parked on row 23 even when the write fails.
        EXPECT_EQ(fake_pc::pc.cursor_row, 23);
    }
}

// --- Without the editor: the settings shown and set --------------------------------------

// The settings that `words` name after --set, as the command line reads them.
SettingsChange change_of(const std::vector<std::string>& words) {
    // The c_str pointers stay valid because words outlives arguments and is not changed while they
    // are used.
    std::vector<const char*> arguments = {"--set"};
    for (const std::string& word : words) {
        arguments.push_back(word.c_str());
    }
    const Command command = parse_command_line(int(arguments.size()), arguments.data());
    EXPECT_EQ(command.action, kCommandSet);
    return command.change;
}

// run_show's lines, or its status as "-1".
std::string show() {
    char lines[kSettingsTextSize];
    const int length = run_show(lines, "\n");
    // A negative length is the failure status and maps to "-1"; otherwise exactly length bytes of
    // the buffer are kept.
    return length < 0 ? "-1" : std::string(lines, size_t(length));
}

TEST_F(Flow, ShowAndSetCheckTheFileAsTheEditorDoes) {
    for (const LoadFailure& failure : kLoadFailures) {
        SCOPED_TRACE(failure.what);
        for (bool set : {false, true}) {
            SetUp();
            failure.arrange();
            fake_system::put_file("QM.BAK", {1, 2, 3});
            const auto files_before = fake_system::sys.files;
            if (set) {
                EXPECT_EQ(run_set(change_of({"text=2,15"})), 1);
            } else {
                EXPECT_EQ(show(), "-1");
            }
            EXPECT_EQ(errors(), failure.message);
            EXPECT_EQ(fake_system::sys.files, files_before);
            // Show and set must make no PC call at all, even on failure.
            EXPECT_TRUE(fake_pc::pc.calls.empty()) << "the console was used";
        }
    }
}

TEST_F(Flow, ShowPrintsTheSettingsWithoutTheConsole) {
    fake_system::put_file("QM.EXE", make_target(3000, 1000, {0x1E, 0x70, 0x4F, 0x4C, 0x21}));
    // Each colour byte prints as background,foreground nibbles: 0x1E is 1,14, 0x70 is 7,0, 0x4F is
    // 4,15; scan 0x4C with mask 0x21 prints as R_Shift+Num+Keypad5.
    EXPECT_EQ(show(), "hot-key=R_Shift+Num+Keypad5\ntext=1,14\nhighlight=7,0\nstatus=4,15\n");
    EXPECT_EQ(errors(), "");
    EXPECT_TRUE(fake_pc::pc.calls.empty());
    const std::vector<std::string> expected_log = {"open QM.EXE", "close QM.EXE"};
    EXPECT_EQ(fake_system::sys.log, expected_log);
}

TEST_F(Flow, SetWritesTheNamedSettingsOnlyWithTheEditorsWrite) {
    const Bytes image = make_target(5000, 3000, {0x1E, 0x70, 0x4F, 0x10, 0x08});
    fake_system::put_file("QM.EXE", image);
    fake_system::put_file("QM.BAK", {7});
    EXPECT_EQ(run_set(change_of({"status=0,7", "hot-key=ctrl+alt+w"})), 0);
    EXPECT_EQ(errors(), "");
    EXPECT_TRUE(fake_pc::pc.calls.empty());
    Bytes expected = image;
    // status=0,7 gives 0x07 at 3016; ctrl+alt+w gives scan 17 at 3017 and mask CTRL | ALT at 3018.
    expected[3016] = 0x07;
    expected[3017] = 17;
    expected[3018] = CTRL | ALT;
    EXPECT_EQ(file("QM.EXE"), expected);
    EXPECT_EQ(file("QM.BAK"), image);
    const std::vector<std::string> expected_log = {"open QM.EXE", "close QM.EXE", "replace"};
    EXPECT_EQ(fake_system::sys.log, expected_log);
}

TEST_F(Flow, SetWritesNothingWhenEverySettingIsInPlace) {
    const Bytes image = make_target(5000, 3000, {0x1E, 0x70, 0x4F, 0x10, 0x08});
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"hot-key=Alt+Q", "text=1,14", "highlight=7,0", "status=4,15"},
          std::vector<std::string>{"TEXT=1,14"}}) {
        SetUp();
        fake_system::put_file("QM.EXE", image);
        fake_system::put_file("QM.BAK", {7});
        EXPECT_EQ(run_set(change_of(words)), 0);
        EXPECT_EQ(errors(), "");
        EXPECT_EQ(file("QM.EXE"), image);
        EXPECT_EQ(file("QM.BAK"), (Bytes{7}));
        const std::vector<std::string> expected_log = {"open QM.EXE", "close QM.EXE"};
        EXPECT_EQ(fake_system::sys.log, expected_log);
    }
}

struct RefusalCase {
    uint8_t mask;
    uint8_t scan;
    const char* form;
    int refusal;
};

TEST_F(Flow, SetRefusesTheHotKeysF10Refuses) {
    // The refusal column indexes RefusalMessages; the first case has mask 0, which F10 also
    // refuses.
    const RefusalCase cases[] = {
        // mask  scan form       refusal
        {0, 16, "Q", 0},         {ALT, 20, "Alt+T", 1},   {ALT, 31, "Alt+S", 2},
        {CTRL, 46, "Ctrl+C", 3}, {CTRL, 32, "Ctrl+D", 4}, {CTRL, 18, "Ctrl+E", 5},
        {CTRL, 19, "Ctrl+R", 6}, {CTRL, 31, "Ctrl+S", 7}, {CTRL, 45, "Ctrl+X", 8},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.form);
        // The key named, and the file's own key when only a colour is named.
        for (bool named : {true, false}) {
            SetUp();
            const Bytes image = make_target(
                900, 100,
                {0x1E, 0x70, 0x4F, named ? uint8_t(16) : c.scan, named ? uint8_t(ALT) : c.mask});
            fake_system::put_file("QM.EXE", image);
            fake_system::put_file("QM.BAK", {7});
            const SettingsChange change =
                named ? change_of({std::string("hot-key=") + c.form}) : change_of({"text=2,2"});
            EXPECT_EQ(run_set(change), 1);
            const std::string whose =
                named ? "" : std::string("QM.EXE holds hot key ") + c.form + ": ";
            EXPECT_EQ(errors(), whose + RefusalMessages[c.refusal] + "\n");
            EXPECT_EQ(file("QM.EXE"), image);
            EXPECT_EQ(file("QM.BAK"), (Bytes{7}));
            EXPECT_TRUE(fake_system::sys.replaced_image.empty());
        }
    }
    // The same keys with anything more are accepted, as F10 accepts them.
    SetUp();
    fake_system::put_file("QM.EXE", make_target(900, 100));
    // Ctrl+Alt+T carries more than a lone Ctrl or Alt, so it is accepted.
    EXPECT_EQ(run_set(change_of({"hot-key=Ctrl+Alt+T"})), 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(Flow, SetReportsAFailedWriteAsTheEditorDoes) {
    for (const WriteFailureCase& failure : kWriteFailures) {
        SetUp();
        fake_system::sys.replace_report = failure.report;
        // The default block holds Alt+Q, so setting Alt+X changes only the scan byte at 1017.
        const Bytes image = make_target(3000, 1000);  // Alt+Q
        fake_system::put_file("QM.EXE", image);
        EXPECT_EQ(run_set(change_of({"hot-key=Alt+X"})), 1) << failure.lines;
        EXPECT_EQ(errors(), failure.lines);
        Bytes alt_x = image;
        alt_x[1014 + 3] = kScanX;
        EXPECT_EQ(fake_system::sys.replaced_image, alt_x) << failure.lines;
        EXPECT_TRUE(fake_pc::pc.calls.empty());
    }
}

// The pairs the editor's capture can give (its key loop, step 2): every key of the PC
// keyboard, pressed with every shift byte, read through the BIOS model's standard key read;
// the pair is the word's scan code and the byte less the Insert state, where the mask is not
// 0 and the scan code has a name.
std::set<std::pair<int, int>> pairs_the_editor_captures() {
    std::set<std::pair<int, int>> captured;
    // Every scan code from 1 to 0xFF is combined with all 256 shift bytes, 65280 key reads in all.
    for (int key = 1; key <= 0xFF; ++key) {
        for (int byte = 0; byte <= 0xFF; ++byte) {
            const uint16_t word = bios_key_word(uint8_t(key), uint8_t(byte));
            // Bit 0x80 is the Insert state, which is not part of a hot-key mask.
            const int mask = byte & 0x7F;
            // A zero word means the read gives no key, and mask 0 or an unnamed scan code are
            // never captured either.
            if (word != 0 && mask != 0 && key_has_name(word >> 8)) {
                captured.insert({word >> 8, mask});
            }
        }
    }
    return captured;
}

// Every (scan code, mask) pair a file can hold, given to --set as its show form: taken on
// another file exactly when the editor could have captured it (and F10 takes it), taken on
// the file that holds it always; either way the file then holds that pair, byte for byte,
// and a refusal names the key and writes nothing.
TEST_F(Flow, SetTakesExactlyTheHotKeysTheEditorCanCaptureOrTheFileHolds) {
    const std::set<std::pair<int, int>> captured = pairs_the_editor_captures();
    ASSERT_TRUE(captured.count({kScanX, ALT}));
    ASSERT_FALSE(captured.count({39, ALT})) << "Alt+; gives no word";
    ASSERT_FALSE(captured.count({59, RS})) << "R_Shift+F1 gives scan code 54h";
    ASSERT_FALSE(captured.count({2, ALT})) << "Alt+1 gives scan code 78h";
    // Holds Caps+ESC, scan 1 with mask 0x40, as a file holding some other key.
    const Bytes other = make_target(600, 200, {0x07, 0x07, 0x07, 1, 0x40});  // Caps+ESC
    int taken = 0;
    for (int scan = 0; scan <= 0xFF; ++scan) {
        for (int mask = 0; mask <= 0xFF; ++mask) {
            const HotKey key = {uint16_t(scan), uint16_t(mask)};
            char form[kHotKeyTextSize];
            format_hot_key(form, key);
            const std::string word = std::string("hot-key=") + form;
            const Bytes holding =
                make_target(600, 200, {0x07, 0x07, 0x07, uint8_t(scan), uint8_t(mask)});
            const bool f10_takes = hot_key_refusal(key) == kHotKeyAccepted;
            const bool capturable = captured.count({scan, mask}) != 0;
            // On another file.
            SetUp();
            fake_system::put_file("QM.EXE", other);
            const int status = run_set(change_of({word}));
            // On another file, set succeeds exactly when the editor could capture the pair and F10
            // accepts it.
            ASSERT_EQ(status == 0, capturable && f10_takes) << word << ": " << errors();
            if (status == 0) {
                ASSERT_EQ(file("QM.EXE"), holding) << word;
                ++taken;
            } else if (f10_takes) {
                ASSERT_EQ(errors(), std::string(form) + ": the editor cannot capture this key\n");
                ASSERT_EQ(file("QM.EXE"), other) << word;
                ASSERT_TRUE(fake_system::sys.replaced_image.empty()) << word;
            }
            // On the file that holds it.
            SetUp();
            fake_system::put_file("QM.EXE", holding);
            // On the file that already holds the pair, the text change forces a write, which
            // succeeds exactly when F10 accepts the key, capturable or not.
            ASSERT_EQ(run_set(change_of({word, "text=1,2"})) == 0, f10_takes) << word;
        }
    }
    // The 9 refusal cases minus Q, whose mask 0 is never captured, leave 8 captured pairs that F10
    // refuses.
    EXPECT_EQ(taken, int(captured.size()) - 8);  // F10 refuses Alt+T, Alt+S, Ctrl+C, D, E, R, S, X
}

}  // namespace
