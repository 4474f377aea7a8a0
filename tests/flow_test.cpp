// The whole run in-process: in-memory files with injected failures, the fake PC with
// scripted keys.
#include "app/flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake_pc.h"
#include "tests/fake_system.h"
#include "tests/shift_bits.h"
#include "tools/target_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kEsc = 1;
constexpr uint16_t kF10 = 68;
constexpr uint16_t kScanX = 45;

// The file's usual settings: text 0x1E, highlight 0x70, status 0x4F, hot key Alt+Q.
const Bytes kFileSettings = {0x1E, 0x70, 0x4F, 0x10, 0x08};

// A target of `size` bytes with the marker at `marker` (or none when negative) followed
// by as many of `block` as fit.
Bytes make_target(size_t size, long marker, const Bytes& block = kFileSettings) {
    if (marker < 0) {
        return build_target(size, {}, {});
    }
    return build_target(size, {size_t(marker)}, block);
}

bool console_is_open() {
    return fake_pc::pc.console_open;
}

class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        fake_pc::reset();
        fake_system::reset();
        fake_system::sys.console_is_open = console_is_open;
    }

    static const std::string& errors() { return fake_system::sys.error_output; }
    static Bytes file(const std::string& name) { return fake_system::sys.files.at(name); }
    static bool exists(const std::string& name) { return fake_system::has_file(name); }
};

// --- Checks before the editor ---------------------------------------------------------

struct LoadFailure {
    const char* what;
    void (*arrange)();
    const char* message;
};

const LoadFailure kLoadFailures[] = {
    {"no QM.EXE", [] {}, "QM.EXE: file not found\n"},
    {"empty", [] { fake_system::put_file("QM.EXE", {}); }, "QM.EXE: 0 illegal file size\n"},
    {"one byte too large", [] { fake_system::put_file("QM.EXE", make_target(20001, 100)); },
     "QM.EXE: 20001 illegal file size\n"},
    {"a length beyond 32 bits",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
         fake_system::sys.length_offset = (int64_t(1) << 40) - 500;
     },
     "QM.EXE: 1099511627776 illegal file size\n"},
    {"not opened for another reason than a missing file",
     [] { fake_system::sys.load_failure_reason = "Too many open files"; },
     "QM.EXE: file not found\nQM.EXE: Too many open files\n"},
    {"read error",
     [] {
         fake_system::put_file("QM.EXE", make_target(500, 100));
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
        SetUp();
        failure.arrange();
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
    EXPECT_EQ(fake_system::sys.files.size(), 1u);
}

// --- Abort ----------------------------------------------------------------------------

TEST_F(Flow, EscBlanksTheScreenParksTheCursorAndTouchesNoFile) {
    const Bytes image = make_target(2000, 700);
    fake_system::put_file("QM.EXE", image);
    fake_system::put_file("QM.BAK", {9, 9});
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
    EXPECT_EQ(fake_pc::pc.cursor_row, 23);
    EXPECT_EQ(fake_pc::pc.cursor_column, 0);
    EXPECT_FALSE(fake_pc::pc.console_open);
    const std::string last = fake_pc::pc.calls.back().name;
    EXPECT_EQ(last, "close_console");
}

// --- Write ----------------------------------------------------------------------------

TEST_F(Flow, WriteKeepsThePreviousFileAsBackupAndChangesOnlyTheBlock) {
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
    expected[3014] = 0x2E;
    expected[3017] = kScanX;
    expected[3018] = ALT;
    EXPECT_EQ(fake_system::sys.replaced_image, expected);
    const std::vector<std::string> expected_log = {"open QM.EXE", "close QM.EXE", "replace"};
    EXPECT_EQ(fake_system::sys.log, expected_log);
}

TEST_F(Flow, WriteWithNothingChangedRewritesTheSameBytes) {
    const Bytes image = make_target(800, 0, {0x07, 0x70, 0x0F, 0x14, 0x0C});  // Ctrl+Alt+T
    fake_system::put_file("QM.EXE", image);
    fake_pc::press(kF10);
    EXPECT_EQ(run_qmk(), 0);
    EXPECT_EQ(file("QM.EXE"), image);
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
    EXPECT_EQ(fake_system::sys.files.size(), 1u);
    EXPECT_EQ(file("QM.EXE"), image);
}

struct WriteFailureCase {
    WriteReport report;
    const char* lines;  // everything on standard error
};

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

TEST_F(Flow, EveryWriteFailurePrintsItsLinesAfterTheConsoleIsClosed) {
    const Bytes image = make_target(3000, 1000, {0x1E, 0x70, 0x4F, 0x10, 0x08});
    Bytes edited = image;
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
        EXPECT_FALSE(fake_system::sys.wrote_error_on_open_console);
        EXPECT_EQ(fake_system::sys.replaced_image, edited);
        EXPECT_EQ(fake_pc::pc.cursor_row, 23);
    }
}

}  // namespace
