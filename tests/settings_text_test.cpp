// The settings as words: the show forms of every pair a file can hold, and the words read
// back or refused.
#include "editor/settings_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/tables.h"
#include "tests/shift_bits.h"

namespace {

std::string shown(uint16_t mask, uint16_t scan) {
    char text[kHotKeyTextSize];
    const char* end = format_hot_key(text, HotKey{scan, mask});
    EXPECT_EQ(end, text + std::string(text).size());
    return text;
}

struct ShowCase {
    uint16_t mask;
    uint16_t scan;
    const char* form;
};

TEST(SettingsText, ShowForms) {
    const ShowCase cases[] = {
        // mask                                scan  form
        {ALT, 16, "Alt+Q"},
        {RS, 59, "R_Shift+F1"},
        {LS, 1, "L_Shift+ESC"},
        {CTRL, 28, "Ctrl+Enter"},
        {SCROLL, 43, "Scroll+\\"},
        {NUM, 82, "Num+Ins"},
        {CAPS, 1, "Caps+ESC"},
        {RS | NUM, 59, "R_Shift+Num+F1"},
        {ALT | CTRL, 46, "Ctrl+Alt+C"},  // the table's order, not the word's
        {RS | LS | CTRL | ALT | SCROLL | NUM | CAPS, 83,
         "R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+Del"},
        {ALT, 6, "Alt+5"},         // the main row's five
        {ALT, 76, "Alt+Keypad5"},  // the keypad's, which the table names alike
        {ALT, 74, "Alt+Minus"},    // keypad minus
        {ALT, 12, "Alt+-"},        // the main row's
        {ALT, 13, "Alt+="},
        {ALT, 55, "Alt+PrtSc"},
        {0, 30, "A"},             // no modifier
        {0, 0, "Scan0"},          // no key
        {ALT, 42, "Alt+Scan42"},  // left Shift: no name
        {ALT, 57, "Alt+Scan57"},  // Space: no name
        {ALT, 84, "Alt+Scan84"},  // beyond the table
        {ALT, 255, "Alt+Scan255"},
        {0x80, 16, "Bit7+Q"},  // the mask bit the table does not name
        {0x88, 16, "Alt+Bit7+Q"},
        {0xFF, 255, "R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+Bit7+Scan255"},  // the longest
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(shown(c.mask, c.scan), c.form);
    }
}

// Every pair a file can hold has one form of its own, and the form reads back as the pair.
TEST(SettingsText, EveryPairHasAFormOfItsOwnThatReadsBack) {
    std::set<std::string> forms;
    for (uint16_t mask = 0; mask < 256; ++mask) {
        for (uint16_t scan = 0; scan < 256; ++scan) {
            const std::string form = shown(mask, scan);
            ASSERT_LT(form.size(), size_t(kHotKeyTextSize));
            ASSERT_TRUE(forms.insert(form).second) << form << " shown twice";
            HotKey key = {};
            ASSERT_TRUE(parse_hot_key(form.data(), int(form.size()), &key)) << form;
            ASSERT_EQ(key.mask, mask) << form;
            ASSERT_EQ(key.scan, scan) << form;
        }
    }
}

TEST(SettingsText, ShiftNamesAreTheTableRowsInBitOrder) {
    // The forms number the mask bits by the table's rows.
    for (int row = 0; row < kShiftNameCount; ++row) {
        EXPECT_EQ(ShiftNameTable[row].mask, 1 << row);
    }
}

TEST(SettingsText, FormatSettingsLines) {
    SettingsBlock settings = {{0x1E, 0x70, 0x4F}, {16, ALT}};
    char text[kSettingsTextSize];
    EXPECT_EQ(format_settings(text, settings, "\n"), 50);
    EXPECT_STREQ(text, "hot-key=Alt+Q\ntext=1,14\nhighlight=7,0\nstatus=4,15\n");
    settings = {{0xFF, 0x00, 0x8F}, {255, 0xFF}};
    format_settings(text, settings, "\r\n");
    EXPECT_STREQ(text,
                 "hot-key=R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+Bit7+Scan255\r\n"
                 "text=15,15\r\nhighlight=0,0\r\nstatus=8,15\r\n");
}

struct WordCase {
    const char* word;
    SettingFault fault;
};

TEST(SettingsText, WordsReadOrRefused) {
    const WordCase cases[] = {
        // word                       fault
        {"hot-key=Alt+Q", kSettingAccepted},
        {"HOT-KEY=ALT+Q", kSettingAccepted},
        {"Hot-Key=alt+ctrl+f1", kSettingAccepted},  // shift names in any order
        {"hot-key=Q", kSettingAccepted},            // F10's check refuses it later
        {"hot-key=Alt+T", kSettingAccepted},        // the same
        {"hot-key=Alt+;", kSettingAccepted},        // the capture's check refuses it later
        {"hot-key=caps+esc", kSettingAccepted},
        {"hot-key=Alt+keypad5", kSettingAccepted},
        {"hot-key=Alt+\\", kSettingAccepted},
        {"text=0,0", kSettingAccepted},
        {"text=15,15", kSettingAccepted},
        {"HIGHLIGHT=7,0", kSettingAccepted},
        {"status=4,15", kSettingAccepted},
        {"colour=1,2", kSettingUnknown},
        {"=1,2", kSettingUnknown},
        {"hotkey=Alt+Q", kSettingUnknown},
        {"text", kSettingBadColours},  // a name without its value
        {"text =1,2", kSettingUnknown},
        {"text=16,0", kSettingBadColours},
        {"text=0,16", kSettingBadColours},
        {"text=1", kSettingBadColours},
        {"text=1,", kSettingBadColours},
        {"text=,1", kSettingBadColours},
        {"text=1,2,3", kSettingBadColours},
        {"text=-1,2", kSettingBadColours},
        {"text=01,2", kSettingBadColours},
        {"text=1, 2", kSettingBadColours},
        {"text=a,b", kSettingBadColours},
        {"text=", kSettingBadColours},
        {"hot-key=", kSettingBadHotKey},
        {"hot-key=Alt+", kSettingBadHotKey},
        {"hot-key=+Q", kSettingBadHotKey},
        {"hot-key=Alt++Q", kSettingBadHotKey},
        {"hot-key=Alt+Alt+Q", kSettingBadHotKey},
        {"hot-key=Shift+Q", kSettingBadHotKey},
        {"hot-key=(Alt)+Q", kSettingBadHotKey},
        {"hot-key=Alt)+Q", kSettingBadHotKey},
        {"hot-key=Q+Alt", kSettingBadHotKey},
        {"hot-key=Alt", kSettingBadHotKey},
        {"hot-key=Alt+Scan16", kSettingBadHotKey},  // Q has a name: Scan is for keys without
        {"hot-key=Alt+Scan256", kSettingBadHotKey},
        {"hot-key=Alt+Scan", kSettingBadHotKey},
        {"hot-key=Alt+ Q", kSettingBadHotKey},
        {"hot-key=Alt+Space", kSettingBadHotKey},
        // Read as any pair a file holds; --set takes them only where it holds them already.
        {"hot-key=Alt+Scan42", kSettingAccepted},
        {"hot-key=Alt+Scan0", kSettingAccepted},
        {"hot-key=Alt+Scan84", kSettingAccepted},
        {"hot-key=Bit7+Alt+Q", kSettingAccepted},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        SettingsChange change = {};
        EXPECT_EQ(add_setting(&change, c.word, int(std::string(c.word).size())), c.fault);
        EXPECT_EQ(change.named != 0, c.fault == kSettingAccepted);
    }
}

TEST(SettingsText, ChangeReplacesOnlyTheNamedSettings) {
    SettingsChange change = {};
    for (const char* word : {"status=0,7", "hot-key=Ctrl+Alt+F1", "text=2,15"}) {
        ASSERT_EQ(add_setting(&change, word, int(std::string(word).size())), kSettingAccepted);
    }
    const char repeated[] = "TEXT=3,3";
    EXPECT_EQ(add_setting(&change, repeated, sizeof repeated - 1), kSettingRepeated);
    SettingsBlock settings = {{0x1E, 0x70, 0x4F}, {16, ALT}};
    apply_settings_change(&settings, change);
    EXPECT_EQ(settings.attributes[kTextColours], 0x2F);
    EXPECT_EQ(settings.attributes[kHighlightColours], 0x70);  // not named: the file's
    EXPECT_EQ(settings.attributes[kStatusColours], 0x07);
    EXPECT_EQ(settings.hot_key.scan, 59);
    EXPECT_EQ(settings.hot_key.mask, CTRL | ALT);
}

}  // namespace
