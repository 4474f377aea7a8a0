// The message formatter: the program's own messages, and texts cut to the buffer.
#include "runtime/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatText, FormatsTheProgramsMessages) {
    char buffer[160];
    // "%ld" receives an int32_t here, so the formatter reads a 32-bit count; zero is checked next
    // because it has no digits to strip.
    format_text(buffer, sizeof buffer, "%s: %ld illegal file size\n", "QM.EXE", int32_t(20001));
    EXPECT_STREQ(buffer, "QM.EXE: 20001 illegal file size\n");
    format_text(buffer, sizeof buffer, "%s: %ld illegal file size\n", "QM.EXE", int32_t(0));
    EXPECT_STREQ(buffer, "QM.EXE: 0 illegal file size\n");
    // The most negative 32-bit value has no positive 32-bit counterpart, so this row checks that
    // the sign and digits come out whole.
    format_text(buffer, sizeof buffer, "%d ", int32_t(-2147483647 - 1));
    EXPECT_STREQ(buffer, "-2147483648 ");
    // The return value is the number of characters written, without the terminator, so it matches
    // the expected text's length.
    EXPECT_EQ(format_text(buffer, sizeof buffer, "string: %s not in file %s\n", "resident start",
                          "QM.EXE"),
              int(std::string("string: resident start not in file QM.EXE\n").size()));
    // (64-bit counts: a sparse file's length, the extremes, a carry across every piece)
    const struct {
        int64_t value;
        const char* text;
    } kLongCounts[] = {
        {int64_t(1) << 40, "1099511627776"},
        {int64_t(0x7FFFFFFFFFFFFFFF), "9223372036854775807"},
        {-int64_t(0x7FFFFFFFFFFFFFFF) - 1, "-9223372036854775808"},
        {int64_t(4294967296), "4294967296"},
        {int64_t(0x10001000100010), "4503668347895824"},
        {0, "0"},
        {-1, "-1"},
    };
    // Each 64-bit count goes through "%lld" and must print as its decimal text; for example 1 <<
    // 40 gives 1099511627776.
    for (const auto& count : kLongCounts) {
        format_text(buffer, sizeof buffer, "%s: %lld illegal file size\n", "QM.EXE", count.value);
        EXPECT_EQ(std::string(buffer),
                  std::string("QM.EXE: ") + count.text + " illegal file size\n");
    }
    // "%%" gives one percent sign, and "%x", which has no argument, stays in the output as literal
    // text.
    format_text(buffer, sizeof buffer, "100%% %x");
    EXPECT_STREQ(buffer, "100% %x");
}

TEST(FormatText, CutsShortAtTheBufferAndStaysTerminated) {
    char buffer[8] = {};
    // The 29-character result is cut to 7 characters so that the eighth byte holds the terminator;
    // the return value is the 7 written.
    const int length = format_text(buffer, sizeof buffer, "%s -- Hit any key", "No shift key set");
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(buffer, "No shif");
    char tiny[1] = {'x'};
    // A one-byte buffer holds only the terminator, so 0 is returned and the 'x' becomes 0.
    EXPECT_EQ(format_text(tiny, 1, "%d", int32_t(5)), 0);
    EXPECT_EQ(tiny[0], 0);
}

// The one any-case compare: ASCII letters in either case, every other character only as
// itself (so '[' is not '{', nor '@' '`'), the length exact.
TEST(SameTextAnyCase, LettersInAnyCaseOnly) {
    struct Case {
        const char* text;
        int length;
        const char* name;
        bool same;
    };
    // Only the first `length` characters of text count: "qm.exe!" with length 6 matches, and a
    // negative length never does. "\xC4" and "\xE4" are not ASCII letters, so case does not join
    // them.
    const Case cases[] = {
        {"qm.exe", 6, "QM.EXE", true},
        {"Hot-Key", 7, "hot-key", true},
        {"Option", 6, "option", true},
        {"[", 1, "{", false},
        {"@", 1, "`", false},
        {"qm.ex", 5, "QM.EXE", false},
        {"qm.exe!", 7, "QM.EXE", false},
        {"qm.exe!", 6, "QM.EXE", true},
        {"", 0, "", true},
        {"x", -1, "", false},
        {"\xC4", 1, "\xE4", false},
    };
    for (const Case& c : cases) {
        // A failing row prints its text, length and name.
        EXPECT_EQ(same_text_any_case(c.text, c.length, c.name), c.same)
            << c.text << " " << c.length << " " << c.name;
    }
}

}  // namespace
