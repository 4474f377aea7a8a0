// The BIOS key words and shift bytes that key events become, the keyboard's state between
// them (lost releases, late lock reports), and the type-ahead buffer's bound.
#include "console/pc_keyboard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/type_ahead.h"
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

// A row of the recording made in DOSBox (tests/dos/dosbox_tests.py keys) where DOSBox's BIOS
// answered as the PC's: rows marked reserved (DOSBox keeps the combination) or differs
// (DOSBox's BIOS gives another key there than the PC's) are left out.
struct RecordedRow {
    std::string line;
    std::string combo;  // the keys pressed, X key names joined by +
    unsigned scan;      // the key's scan code
    unsigned held;      // the shift-state byte of the locks and modifiers held
    uint16_t word;      // what int 16h AH=00h returned, 0 for no key
};

std::vector<RecordedRow> recorded_rows() {
    std::vector<RecordedRow> rows;
    std::ifstream file(QMK_BIOS_KEY_WORDS_FILE);
    EXPECT_TRUE(file) << QMK_BIOS_KEY_WORDS_FILE;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        RecordedRow row = {line, "", 0, 0, 0};
        std::string word, mark;
        unsigned read = 0;
        fields >> row.combo >> std::hex >> row.scan >> row.held >> read >> word;
        EXPECT_FALSE(fields.fail()) << line;
        fields >> mark;
        if (word == "reserved" || mark == "differs") {
            continue;
        }
        row.word = word == "-" ? 0 : uint16_t(std::stoul(word, nullptr, 16));
        rows.push_back(row);
    }
    EXPECT_GT(rows.size(), 400u) << "rows read";
    return rows;
}

// Every recorded row: the table gives the key the BIOS gave, by scan code, or no key where it
// gave none. The character byte may differ where the recording pressed the separate cursor
// keys, which a terminal does not tell from the keypad.
TEST(BiosKeyWord, AgreesWithTheDosboxRecording) {
    for (const RecordedRow& row : recorded_rows()) {
        EXPECT_EQ(scan_code_read(bios_key_word(uint8_t(row.scan), uint8_t(row.held))),
                  scan_code_read(row.word))
            << row.line;
    }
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
            last = apply_key_event(state, e).key;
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
        {"grey Up with Num Lock is Up, not 8", {kKeyGreyUp, kModNumLock, P}, true, 0x4800},
        {"grey Delete with Shift is Delete", {kKeyGreyDelete, kModShift, P}, true, 0x5300},
        {"Ctrl+grey Home keeps the keypad's word", {kKeyGreyHome, kModCtrl, P}, true, 0x7700},
        {"keypad slash with Shift is still slash", {kKeyKeypadSlash, kModShift, P}, true, 0x352F},
        {"Ctrl+keypad slash gives no key", {kKeyKeypadSlash, kModCtrl, P}, false, 0},
        {"a release gives no key", {kKeyGreyUp, 0, R}, false, 0},
    };
    for (const Case& c : cases) {
        KeyboardState state = {};
        const BiosKey key = apply_key_event(state, c.event).key;
        EXPECT_EQ(key.is_key, c.is_key) << c.what;
        EXPECT_EQ(key.word, c.word) << c.what;
    }
}

// The recording's X key names of the keys only the enhanced keyboard has, by their ids; the
// other keys are named by the recording's scan code column.
struct NamedKey {
    const char* name;
    uint8_t key;
};
constexpr NamedKey kRecordedKeys[] = {
    {"Shift_L", kKeyLeftShift},
    {"Shift_R", kKeyRightShift},
    {"Control_L", kKeyCtrl},
    {"Control_R", kKeyRightCtrl},
    {"Alt_L", kKeyAlt},
    {"Alt_R", kKeyRightAlt},
    {"Caps_Lock", kKeyCapsLock},
    {"Num_Lock", kKeyNumLock},
    {"Scroll_Lock", kKeyScrollLock},
    {"Home", kKeyGreyHome},
    {"Up", kKeyGreyUp},
    {"Prior", kKeyGreyPageUp},
    {"Left", kKeyGreyLeft},
    {"Right", kKeyGreyRight},
    {"End", kKeyGreyEnd},
    {"Down", kKeyGreyDown},
    {"Next", kKeyGreyPageDown},
    {"Insert", kKeyGreyInsert},
    {"Delete", kKeyGreyDelete},
    {"KP_Enter", kKeyKeypadEnter},
    {"KP_Divide", kKeyKeypadSlash},
};

uint8_t recorded_key(const std::string& name, unsigned scan) {
    for (const NamedKey& named : kRecordedKeys) {
        if (name == named.name) {
            return named.key;
        }
    }
    return uint8_t(scan);
}

// Every row of the DOSBox recording as a source that tells every key's place sends it (the
// browser, the Linux console's key codes): the locks pressed and released, the modifier keys
// pressed by their sides with the modifiers held so far, then the key. The shift byte is the
// BIOS's, the key read is its key, and the enhanced keyboard's own keys give the BIOS's whole
// word, the separate cursor keys' character bytes included.
TEST(ApplyKeyEvent, TheRecordingKeyByKey) {
    for (const RecordedRow& row : recorded_rows()) {
        std::vector<std::string> names;
        std::istringstream parts(row.combo);
        for (std::string name; std::getline(parts, name, '+');) {
            names.push_back(name);
        }
        for (const ModifierReports reports :
             {ModifierReports::kWithEachEvent, ModifierReports::kNone}) {
            KeyboardState state = {reports, 0, 0, 0, 0};
            uint8_t modifiers = 0;
            for (size_t i = 0; i + 1 < names.size(); ++i) {
                const uint8_t key = recorded_key(names[i], 0);
                if (key == kKeyCapsLock || key == kKeyNumLock || key == kKeyScrollLock) {
                    apply_key_event(state, KeyEvent{key, 0, P});
                    apply_key_event(state, KeyEvent{key, 0, R});
                    continue;
                }
                modifiers |= names[i][0] == 'S'   ? kModShift
                             : names[i][0] == 'C' ? kModCtrl
                                                  : kModAlt;
                apply_key_event(state, KeyEvent{key, modifiers, P});
            }
            const uint8_t pressed = recorded_key(names.back(), row.scan);
            const BiosKey key = apply_key_event(state, KeyEvent{pressed, modifiers, P}).key;
            EXPECT_EQ(scan_code_read(key.word), scan_code_read(row.word)) << row.line;
            if (pressed & kEnhancedKeyBit) {
                EXPECT_EQ(key.word, row.word) << row.line;
            }
            EXPECT_EQ(key.shift_byte, row.held) << row.line;
        }
    }
}

struct StateCase {
    const char* what;
    ModifierReports reports;
    uint8_t locks_reported;        // from the start
    std::vector<KeyEvent> events;  // applied in order from a fresh state; kKeyNone with
                                   // action kRepeat: the source lost the keyboard
    uint16_t word;                 // of the last event
    uint8_t shift_byte;
};

// A source's keyboard lost (the page's blur), as the cases write it.
constexpr KeyEvent kLost = {kKeyNone, 0, KeyAction::kRepeat};

// Releases that never came, and locks that the source reports late or never: the sides and
// locks the BIOS would hold.
TEST(ApplyKeyEvent, LostReleasesAndLateLockReports) {
    constexpr ModifierReports E = ModifierReports::kWithEachEvent;
    constexpr ModifierReports K = ModifierReports::kNone;
    constexpr uint8_t S = kModShift, C = kModCtrl, A = kModAlt;
    constexpr uint8_t kNoLocks = 0;
    const StateCase cases[] = {
        {"left Shift held across a lost keyboard, then right Shift+A",
         E,
         kNoLocks,
         {{kKeyLeftShift, S, P}, kLost, {kKeyRightShift, S, P}, {30, S, P}},
         0x1E41,
         RS},
        {"the same where the source reports no modifiers (the console's stop and continue)",
         K,
         kNoLocks,
         {{kKeyLeftShift, 0, P}, kLost, {kKeyRightShift, 0, P}, {30, 0, P}},
         0x1E41,
         RS},
        {"a Shift release that never came: the next key without Shift",
         E,
         kNoLocks,
         {{kKeyLeftShift, S, P}, {30, 0, P}},
         0x1E61,
         0},
        {"... and a right Shift+A after it is right Shift alone",
         E,
         kNoLocks,
         {{kKeyLeftShift, S, P}, {30, 0, P}, {kKeyRightShift, S, P}, {30, S, P}},
         0x1E41,
         RS},
        {"a Ctrl release that never came",
         E,
         kNoLocks,
         {{kKeyRightCtrl, C, P}, {45, 0, P}},
         0x2D78,
         0},
        {"an Alt release that never came, Ctrl still reported",
         E,
         kNoLocks,
         {{kKeyCtrl, C, P}, {kKeyAlt, C | A, P}, {20, C, P}},
         0x1414,
         CTRL},
        {"right Alt kept by its report while left Alt's release is lost",
         E,
         kNoLocks,
         {{kKeyAlt, A, P}, {kKeyRightAlt, A, P}, {kKeyAlt, A, R}, {45, A, P}},
         0x2D00,
         ALT},
        {"a lock key's release lost: its next press still toggles after a lost keyboard",
         E,
         kNoLocks,
         {{kKeyCapsLock, 0, P}, kLost, {kKeyCapsLock, 0, P}, {30, 0, P}},
         0x1E61,
         0},
        {"a lock toggled by its key while not reported",
         E,
         kNoLocks,
         {{kKeyCapsLock, 0, P}, {kKeyCapsLock, 0, R}, {30, 0, P}},
         0x1E41,
         CAPS},
        {"a lock reported late: on before the source was watched, then reported",
         E,
         kNoLocks,
         {{30, 0, P}, {31, kModNumLock, P}, {kKeyHome, kModNumLock, P}},
         0x4737,
         NUM},
        {"a lock reported late: toggled on by its key, then reported off",
         E,
         kNoLocks,
         {{kKeyScrollLock, 0, P}, {kKeyScrollLock, 0, R}, {30, kModScrollLock, P}, {30, 0, P}},
         0x1E61,
         0},
        {"a source that reports every lock: a lock key's press is what the next event says",
         E,
         kLockBits,
         {{kKeyCapsLock, 0, P}, {30, 0, P}},
         0x1E61,
         0},
        {"the locks stay when the keyboard is lost",
         K,
         kNoLocks,
         {{kKeyNumLock, 0, P}, {kKeyNumLock, 0, R}, kLost, {kKeyHome, 0, P}},
         0x4737,
         NUM},
    };
    for (const StateCase& c : cases) {
        KeyboardState state = {c.reports, 0, 0, 0, c.locks_reported};
        BiosKey last = {};
        for (const KeyEvent& e : c.events) {
            if (e.key == kKeyNone && e.action == KeyAction::kRepeat) {
                release_all_keys(state);
                continue;
            }
            last = apply_key_event(state, e).key;
        }
        EXPECT_EQ(last.word, c.word) << c.what;
        EXPECT_EQ(last.shift_byte, c.shift_byte) << c.what;
    }
}

// The locks' changes come out as a result (the Linux console's LEDs follow them).
TEST(ApplyKeyEvent, LockChangesAreReported) {
    KeyboardState state = {};
    EXPECT_TRUE(apply_key_event(state, {kKeyNumLock, 0, P}).locks_changed);
    EXPECT_FALSE(apply_key_event(state, {kKeyNumLock, 0, T}).locks_changed) << "a repeat";
    EXPECT_FALSE(apply_key_event(state, {kKeyNumLock, 0, R}).locks_changed);
    EXPECT_FALSE(apply_key_event(state, {30, 0, P}).locks_changed) << "not reported yet";
    EXPECT_TRUE(apply_key_event(state, {30, kModCapsLock, P}).locks_changed) << "Caps reported";
    EXPECT_EQ(state.locks, NUM | CAPS);
}

// The BIOS's buffer holds 15 key words; the 16th waiting is dropped, and a word read makes
// room again. The shift byte read is that of the word last taken.
TEST(TypeAhead, FifteenWordsWait) {
    TypeAhead buffer = {};
    for (uint16_t i = 0; i < 16; ++i) {
        EXPECT_EQ(type_ahead_put(buffer, BiosKey{true, uint16_t(0x1E61 + i), uint8_t(i)}), i < 15)
            << "key " << i;
    }
    EXPECT_FALSE(type_ahead_put(buffer, BiosKey{false, 0, 0})) << "no key";
    EXPECT_EQ(type_ahead_take(buffer), 0x1E61);
    EXPECT_EQ(buffer.shift_byte_read, 0);
    EXPECT_TRUE(type_ahead_put(buffer, BiosKey{true, 0x011B, CAPS})) << "room again";
    uint16_t last = 0;
    int taken = 1;
    while (type_ahead_waiting(buffer)) {
        last = type_ahead_take(buffer);
        ++taken;
    }
    EXPECT_EQ(taken, 16);
    EXPECT_EQ(last, 0x011B);
    EXPECT_EQ(buffer.shift_byte_read, CAPS);
    type_ahead_put(buffer, BiosKey{true, 0x1E61, 0});
    type_ahead_drop(buffer);
    EXPECT_FALSE(type_ahead_waiting(buffer));
}

}  // namespace
