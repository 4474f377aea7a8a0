// The BIOS key words and shift bytes that key events become.
#include "console/pc_keyboard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shift_bits.h"

namespace {

struct WordCase {
    const char* what;
    uint8_t key;
    uint8_t shift_byte;
    uint16_t word;  // 0: no key at all
};

TEST(BiosKeyWord, KeysAndCombinations) {
    const WordCase cases[] = {
        {"Esc", kKeyEsc, 0, 0x011B},
        {"Esc with Caps Lock keeps its word", kKeyEsc, CAPS, 0x011B},
        {"Ctrl+Esc", kKeyEsc, CTRL, 0x011B},
        {"Alt+Esc gives none", kKeyEsc, ALT, 0},
        {"letter", 45, 0, 0x2D78},
        {"Shift letter", 45, LS, 0x2D58},
        {"right Shift letter", 45, RS, 0x2D58},
        {"Caps Lock letter", 30, CAPS, 0x1E41},
        {"Caps Lock and Shift letter", 30, CAPS | LS, 0x1E61},
        {"Ctrl letter", 46, CTRL, 0x2E03},
        {"Alt+X", 45, ALT, 0x2D00},
        {"Ctrl+Alt+T is Alt's word", 20, CTRL | ALT, 0x1400},
        {"Ctrl+Shift letter is Ctrl's word", 30, CTRL | LS, 0x1E01},
        {"Alt+1", 2, ALT, 0x7800},
        {"Alt+=", 13, ALT, 0x8300},
        {"Alt+-", 12, ALT, 0x8200},
        {"Ctrl+1 gives none", 2, CTRL, 0},
        {"Ctrl+2 is NUL", 3, CTRL, 0x0300},
        {"Ctrl+6", 7, CTRL, 0x071E},
        {"Ctrl+-", 12, CTRL, 0x0C1F},
        {"Ctrl+[", 26, CTRL, 0x1A1B},
        {"Ctrl+; gives none", 39, CTRL, 0},
        {"Alt+; gives none", 39, ALT, 0},
        {"Alt+[ gives none", 26, ALT, 0},
        {"Alt+Backspace gives none", kKeyBackspace, ALT, 0},
        {"Ctrl+Backspace", kKeyBackspace, CTRL, 0x0E7F},
        {"Alt+Enter gives none", kKeyEnter, ALT, 0},
        {"Ctrl+Enter", kKeyEnter, CTRL, 0x1C0A},
        {"Alt+Tab gives none", kKeyTab, ALT, 0},
        {"Ctrl+Tab gives none", kKeyTab, CTRL, 0},
        {"Shift+Tab", kKeyTab, LS, 0x0F00},
        {"Space with anything", kKeySpace, CTRL | ALT, 0x3920},
        {"F1", kKeyF1, 0, 0x3B00},
        {"Shift+F10", kKeyF10, LS, 0x5D00},
        {"Ctrl+F1", kKeyF1, CTRL, 0x5E00},
        {"Alt+F10", kKeyF10, ALT, 0x7100},
        {"F10 with Num Lock", kKeyF10, NUM, 0x4400},
        {"F11 gives none", kKeyF11, 0, 0},
        {"F12 gives none", kKeyF12, LS, 0},
        {"Up", kKeyUp, 0, 0x4800},
        {"Ctrl+Up gives none", kKeyUp, CTRL, 0},
        {"Alt+Up gives none", kKeyUp, ALT, 0},
        {"Ctrl+Down gives none", kKeyDown, CTRL, 0},
        {"Ctrl+Left", kKeyLeft, CTRL, 0x7300},
        {"Ctrl+Right", kKeyRight, CTRL, 0x7400},
        {"Ctrl+End", kKeyEnd, CTRL, 0x7500},
        {"Ctrl+PgDn", kKeyPageDown, CTRL, 0x7600},
        {"Ctrl+Home", kKeyHome, CTRL, 0x7700},
        {"Ctrl+PgUp", kKeyPageUp, CTRL, 0x8400},
        {"Num Lock keypad gives the digit", kKeyHome, NUM, 0x4737},
        {"Num Lock and Shift keypad", kKeyHome, NUM | LS, 0x4700},
        {"Shift keypad gives the digit", kKeyDelete, RS, 0x532E},
        {"keypad 5 without Num Lock gives none", kKeyKeypad5, 0, 0},
        {"keypad 5 with Num Lock", kKeyKeypad5, NUM, 0x4C35},
        {"keypad minus", kKeyKeypadMinus, 0, 0x4A2D},
        {"keypad plus with Num Lock", kKeyKeypadPlus, NUM, 0x4E2B},
        {"Ctrl+keypad minus gives none", kKeyKeypadMinus, CTRL, 0},
        {"Alt+keypad plus gives none", kKeyKeypadPlus, ALT, 0},
        {"Alt+keypad digit gives none", kKeyHome, ALT | NUM, 0},
        {"Scroll Lock changes nothing", 45, SCROLL, 0x2D78},
        {"Ctrl+Print Screen", kKeyPrintScreen, CTRL, 0x7200},
        {"Print Screen alone gives none", kKeyPrintScreen, 0, 0},
        {"modifier keys give none", kKeyLeftShift, LS, 0},
        {"a key the PC lacks gives none", kKeyNone, 0, 0},
        {"pause gives none", kKeyPause, 0, 0},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(bios_key_word(c.key, c.shift_byte), c.word) << c.what;
    }
}

// Every word of the keys 1-83 read without Ctrl or Alt carries the key's own scan code;
// with Shift, Ctrl or Alt the function keys move to 84-113.
TEST(BiosKeyWord, ScanCodesInTheHighByte) {
    for (uint8_t key = 1; key <= 83; ++key) {
        for (uint8_t shift_byte : {uint8_t(0), LS, CAPS, NUM}) {
            const uint16_t word = bios_key_word(key, shift_byte);
            const bool function_key = key >= kKeyF1 && key <= kKeyF10;
            if (word != 0 && !(function_key && shift_byte == LS)) {
                EXPECT_EQ(word >> 8, key) << "key " << int(key) << " shift " << int(shift_byte);
            }
        }
    }
    for (int f = 0; f < 10; ++f) {
        const uint8_t key = uint8_t(kKeyF1 + f);
        EXPECT_EQ(bios_key_word(key, LS) >> 8, 84 + f);
        EXPECT_EQ(bios_key_word(key, CTRL) >> 8, 94 + f);
        EXPECT_EQ(bios_key_word(key, ALT) >> 8, 104 + f);
    }
    for (int digit = 0; digit < 12; ++digit) {  // 1-9, 0, -, =
        EXPECT_EQ(bios_key_word(uint8_t(2 + digit), ALT) >> 8, 120 + digit);
    }
}

// The scan code the editor reads from a key word; -1 for no key and for the Alt+keypad
// character (scan code 0), which the editor does not take as a key either.
int scan_code_read(uint16_t word) {
    return (word >> 8) != 0 ? word >> 8 : -1;
}

// Every row of the recording made in DOSBox (tests/dos/dosbox_tests.py keys): the table
// gives the key the BIOS gave, by scan code, or no key where it gave none. The character
// byte may differ where the recording pressed the separate cursor keys, which a terminal
// does not tell from the keypad.
TEST(BiosKeyWord, AgreesWithTheDosboxRecording) {
    std::ifstream file(QMK_BIOS_KEY_WORDS_FILE);
    ASSERT_TRUE(file) << QMK_BIOS_KEY_WORDS_FILE;
    int rows = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string combo, word, mark;
        unsigned scan = 0, held = 0, read = 0;
        fields >> combo >> std::hex >> scan >> held >> read >> word;
        ASSERT_FALSE(fields.fail()) << line;
        // Rows marked "differs": DOSBox's BIOS gives another key there than the PC's.
        fields >> mark;
        if (word == "reserved" || mark == "differs") {
            continue;
        }
        ++rows;
        const uint16_t bios = word == "-" ? 0 : uint16_t(std::stoul(word, nullptr, 16));
        EXPECT_EQ(scan_code_read(bios_key_word(uint8_t(scan), uint8_t(held))), scan_code_read(bios))
            << line;
    }
    EXPECT_GT(rows, 0) << "no rows read";
}

struct SequenceCase {
    const char* what;
    std::vector<KeyEvent> events;  // applied in order from a fresh state
    bool is_key;                   // what the last event gives
    uint16_t word;
    uint8_t shift_byte;
};

constexpr KeyAction P = KeyAction::kPress;
constexpr KeyAction R = KeyAction::kRelease;
constexpr KeyAction T = KeyAction::kRepeat;

TEST(ApplyKeyEvent, ShiftSidesLocksAndReleases) {
    const SequenceCase cases[] = {
        {"right Shift+A", {{kKeyRightShift, 0, P}, {30, kModShift, P}}, true, 0x1E41, RS},
        {"left Shift+A", {{kKeyLeftShift, 0, P}, {30, kModShift, P}}, true, 0x1E41, LS},
        {"both Shifts",
         {{kKeyLeftShift, 0, P}, {kKeyRightShift, kModShift, P}, {30, kModShift, P}},
         true,
         0x1E41,
         RS | LS},
        {"Shift with no side seen counts as left", {{30, kModShift, P}}, true, 0x1E41, LS},
        {"right Shift released with its own bit set",
         {{kKeyRightShift, 0, P}, {kKeyRightShift, kModShift, R}, {30, kModShift, P}},
         true,
         0x1E41,
         LS},
        {"right Shift released, then a plain key",
         {{kKeyRightShift, kModShift, P}, {kKeyRightShift, 0, R}, {30, 0, P}},
         true,
         0x1E61,
         0},
        {"a side held but no Shift in the key's modifiers",
         {{kKeyRightShift, 0, P}, {30, 0, P}},
         true,
         0x1E61,
         0},
        {"Esc with Caps Lock", {{kKeyEsc, kModCapsLock, P}}, true, 0x011B, CAPS},
        {"F10 with Num Lock", {{kKeyF10, kModNumLock, P}}, true, 0x4400, NUM},
        {"A with Scroll Lock", {{30, kModScrollLock, P}}, true, 0x1E61, SCROLL},
        {"Ctrl+Alt+T", {{20, kModCtrl | kModAlt, P}}, true, 0x1400, CTRL | ALT},
        {"release gives no key", {{30, 0, P}, {30, 0, R}}, false, 0, 0},
        {"repeat is a key", {{30, 0, P}, {30, 0, T}}, true, 0x1E61, 0},
        {"modifier press gives no key", {{kKeyAlt, kModAlt, P}}, false, 0, 0},
        {"lock key press gives no key", {{kKeyCapsLock, 0, P}}, false, 0, 0},
        {"F11 gives no key", {{kKeyF11, 0, P}}, false, 0, 0},
        {"Shift+F10", {{kKeyRightShift, 0, P}, {kKeyF10, kModShift, P}}, true, 0x5D00, RS},
        {"Alt+Up gives no key", {{kKeyUp, kModAlt, P}}, false, 0, ALT},
    };
    for (const SequenceCase& c : cases) {
        KeyboardState state = {};
        BiosKey last = {};
        for (const KeyEvent& e : c.events) {
            last = apply_key_event(state, e);
        }
        EXPECT_EQ(last.is_key, c.is_key) << c.what;
        EXPECT_EQ(last.word, c.word) << c.what;
        EXPECT_EQ(last.shift_byte, c.shift_byte) << c.what;
    }
}

TEST(ApplyKeyEvent, KeysOnlyTheEnhancedKeyboardHas) {
    struct Case {
        const char* what;
        KeyEvent event;
        bool is_key;
        uint16_t word;
    };
    const Case cases[] = {
        {"grey Up with Num Lock is Up, not 8", {kKeyUp, kModNumLock, P}, true, 0x4800},
        {"grey Delete with Shift is Delete", {kKeyDelete, kModShift, P}, true, 0x5300},
        {"Ctrl+grey Home keeps the keypad's word", {kKeyHome, kModCtrl, P}, true, 0x7700},
        {"keypad slash with Shift is still slash", {kKeySlash, kModShift, P}, true, 0x352F},
        {"Ctrl+keypad slash gives no key", {kKeySlash, kModCtrl, P}, false, 0},
        {"a release gives no key", {kKeyUp, 0, R}, false, 0},
    };
    for (const Case& c : cases) {
        KeyboardState state = {};
        const BiosKey key = apply_enhanced_key_event(state, c.event);
        EXPECT_EQ(key.is_key, c.is_key) << c.what;
        EXPECT_EQ(key.word, c.word) << c.what;
    }
}

}  // namespace
