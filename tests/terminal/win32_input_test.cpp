// Windows Terminal's key records (win32-input-mode) through the decode loop to the key words
// and shift bytes the PC BIOS gives: the documented encoding, records as Windows Terminal
// was reported sending them, and records that must give nothing.
#include "console/linux/terminal/win32_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/keyboard_layout.h"
#include "console/pc_keyboard.h"

namespace {

// The BIOS key word, with the scan code in the high byte and the character in the low one (0x1E41
// is scan 0x1E with 'A'), and the shift byte read with it.
struct Key {
    uint16_t word;
    uint8_t shift_byte;
};

// One record: CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _.
std::string record(int vk, int sc, int uc, int down, int state) {
    // Fields in order: virtual key, scan code, Unicode character, key down, control-key state, and
    // a repeat count fixed at 1. The record ends with '_'.
    return "\x1b[" + std::to_string(vk) + ";" + std::to_string(sc) + ";" + std::to_string(uc) +
           ";" + std::to_string(down) + ";" + std::to_string(state) + ";1_";
}

// Control-key state bits.
constexpr int kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08;
// kEnhanced tells a grey key from the keypad key with the same scan code: Home and keypad 7 are
// both scan 71.
constexpr int kShift = 0x10, kNum = 0x20, kScroll = 0x40, kCaps = 0x80, kEnhanced = 0x100;

// A key pressed and released with `state` throughout.
std::string tap(int vk, int sc, int uc, int state) {
    // Both records carry the same state, so the modifiers count as held throughout. The release
    // gives no key, as WhatGivesNoKey checks.
    return record(vk, sc, uc, 1, state) + record(vk, sc, uc, 0, state);
}

// The keys that `bytes`, decoded in full (no more bytes come), give to a fresh keyboard.
std::vector<Key> keys_of(const std::string& bytes, size_t* left) {
    // `true` says no more bytes will come, so a record cut short at the end is consumed rather
    // than left waiting. The bytes not consumed are reported through *left.
    std::vector<KeyboardInput> inputs;
    const size_t used = decode_terminal_input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size(), true, kUsLayout, inputs);
    *left = bytes.size() - used;
    // Each call starts a fresh keyboard, so no modifier or lock state carries from one case to the
    // next.
    KeyboardState keyboard = kTerminalKeyboardStart;
    std::vector<Key> keys;
    for (const KeyboardInput& input : inputs) {
        // Only inputs with an event reach apply_key_event, and only events it turns into a key are
        // kept. A press of Shift alone updates the keyboard but adds nothing.
        if (!input.has_event) {
            continue;
        }
        const BiosKey key = apply_key_event(keyboard, input.event).key;
        if (key.is_key) {
            keys.push_back(Key{key.word, key.shift_byte});
        }
    }
    return keys;
}

// Writes ESC as the three letters "ESC", so a failing record prints legibly.
std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    }
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

// Every case must consume all its bytes and give exactly the expected keys in order. The size
// ASSERT returns from check on a mismatch, so the loop never indexes past either vector, but later
// cases are then skipped.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        size_t left = 0;
        const std::vector<Key> keys = keys_of(c.bytes, &left);
        EXPECT_EQ(left, 0u) << c.what;
        ASSERT_EQ(keys.size(), c.keys.size()) << c.what << ": " << printable(c.bytes);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].word, c.keys[i].word) << c.what << " key " << i;
            EXPECT_EQ(keys[i].shift_byte, c.keys[i].shift_byte) << c.what << " key " << i;
        }
    }
}

// Shift-byte bits: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl, 0x08 Alt, 0x10 Scroll, 0x20 Num,
// 0x40 Caps. State 48 (Shift and Num) after a right Shift press (scan 54) gives 0x21. The word
// follows the scan code, not the virtual key: German Y at scan 44 gives 0x2C00. AltGr (left Ctrl
// with right Alt) drops Ctrl unless right Ctrl is down too.
TEST(Win32Input, CombinationsByPlace) {
    // The release carries state 0 because Alt is no longer down by then.
    const std::string left_alt_down = record(0x12, 56, 0, 1, kLeftAlt);
    const std::string left_alt_up = record(0x12, 56, 0, 0, 0);
    check({
        {"Shift+Enter with Num Lock, as reported",
         "\x1b[16;54;0;1;48;1_\x1b[13;28;13;1;48;1_\x1b[16;54;0;0;32;1_\x1b[13;28;13;0;32;1_",
         {{0x1C0D, 0x21}}},
        {"Right Shift+A",
         record(0x10, 54, 0, 1, kShift) + tap(0x41, 30, 'A', kShift) + record(0x10, 54, 0, 0, 0),
         {{0x1E41, 0x01}}},
        {"Left Shift+A",
         record(0x10, 42, 0, 1, kShift) + tap(0x41, 30, 'A', kShift) + record(0x10, 42, 0, 0, 0),
         {{0x1E41, 0x02}}},
        {"Shift without its own event counts as left",
         tap(0x41, 30, 'A', kShift),
         {{0x1E41, 0x02}}},
        {"Alt+X", left_alt_down + tap(0x58, 45, 'x', kLeftAlt) + left_alt_up, {{0x2D00, 0x08}}},
        {"Alt with the German Y key, at the Z place",
         left_alt_down + tap(0x59, 44, 'y', kLeftAlt) + left_alt_up,
         {{0x2C00, 0x08}}},
        {"Ctrl+Enter", tap(0x0D, 28, 10, kLeftCtrl), {{0x1C0A, 0x04}}},
        {"Ctrl+minus", tap(0xBD, 12, 0x1F, kLeftCtrl), {{0x0C1F, 0x04}}},
        {"right Ctrl+C", tap(0x43, 46, 3, kRightCtrl), {{0x2E03, 0x04}}},
        {"Ctrl+Alt+T with both", tap(0x54, 20, 0, kLeftCtrl | kLeftAlt), {{0x1400, 0x0C}}},
        {"AltGr+Q on a German layout: Alt alone",
         record(0x11, 29, 0, 1, kLeftCtrl) +
             record(0x12, 56, 0, 1, kLeftCtrl | kRightAlt | kEnhanced) +
             tap(0x51, 16, '@', kLeftCtrl | kRightAlt),
         {{0x1000, 0x08}}},
        {"AltGr with right Ctrl too keeps Ctrl",
         tap(0x54, 20, 0, kLeftCtrl | kRightCtrl | kRightAlt),
         {{0x1400, 0x0C}}},
        {"Scroll+A", tap(0x41, 30, 'a', kScroll), {{0x1E61, 0x10}}},
        {"Caps+A", tap(0x41, 30, 'A', kCaps), {{0x1E41, 0x40}}},
        {"Num+Esc", tap(0x1B, 1, 27, kNum), {{0x011B, 0x20}}},
        {"F10", tap(0x79, 68, 0, 0), {{0x4400, 0x00}}},
        {"a held key's repeats",
         record(0x41, 30, 'a', 1, 0) + record(0x41, 30, 'a', 1, 0),
         {{0x1E61, 0x00}, {0x1E61, 0x00}}},
    });
}

// Scan 71 with Num Lock gives the digit (0x4737) and without it Home (0x4700). kEnhanced makes it
// the grey Home even with Num Lock on. Keypad slash and the main block's slash share scan 53, and
// Ctrl with keypad slash gives no key.
TEST(Win32Input, KeypadAndTheEnhancedKeys) {
    check({
        {"keypad 7 with Num Lock", tap(0x67, 71, '7', kNum), {{0x4737, 0x20}}},
        {"keypad 7 without", tap(0x24, 71, 0, 0), {{0x4700, 0x00}}},
        {"grey Home with Num Lock: Home", tap(0x24, 71, 0, kNum | kEnhanced), {{0x4700, 0x20}}},
        {"Shift with grey Up: Up", tap(0x26, 72, 0, kShift | kEnhanced), {{0x4800, 0x02}}},
        {"grey Delete", tap(0x2E, 83, 0, kEnhanced), {{0x5300, 0x00}}},
        {"keypad Enter", tap(0x0D, 28, 13, kEnhanced), {{0x1C0D, 0x00}}},
        {"keypad slash", tap(0x6F, 53, '/', kEnhanced), {{0x352F, 0x00}}},
        {"Shift with keypad slash", tap(0x6F, 53, '/', kShift | kEnhanced), {{0x352F, 0x02}}},
        {"Ctrl with keypad slash: none", tap(0x6F, 53, 0, kLeftCtrl | kEnhanced), {}},
        {"slash of the main block with Shift", tap(0xBF, 53, '?', kShift), {{0x353F, 0x02}}},
        {"keypad minus", tap(0x6D, 74, '-', kNum), {{0x4A2D, 0x20}}},
    });
}

// Each of these must give no key: releases, modifiers and locks alone, keys the PC lacks, and
// malformed records. The malformed ones are key-down 2, a seventh field, a ':' sub-field, a '?'
// prefix, and 4294967296, one past the largest 32-bit value.
TEST(Win32Input, WhatGivesNoKey) {
    check({
        {"releases alone", record(0x41, 30, 'a', 0, 0) + record(0x1B, 1, 27, 0, 0), {}},
        {"modifiers and locks alone",
         record(0x10, 54, 0, 1, kShift) + record(0x10, 54, 0, 0, 0) +
             record(0x11, 29, 0, 1, kLeftCtrl | kEnhanced) + record(0x12, 56, 0, 1, kLeftAlt) +
             record(0x14, 58, 0, 1, kCaps) + record(0x90, 69, 0, 1, kNum | kEnhanced) +
             record(0x91, 70, 0, 1, kScroll),
         {}},
        {"keys the PC lacks: Windows keys, F13, a scan code past 88",
         tap(0x5B, 91, 0, kEnhanced) + tap(0x7C, 100, 0, 0) + tap(0x41, 200, 'a', 0),
         {}},
        {"an enhanced flag on a key that has no enhanced twin", tap(0x41, 30, 'a', kEnhanced), {}},
        {"a character without a place", tap(0, 0, 0xE9, 0), {}},
        {"key down neither 0 nor 1", "\x1b[65;30;97;2;0;1_", {}},
        {"a seventh field", "\x1b[65;30;97;1;0;1;1_", {}},
        {"a sub-field", "\x1b[65;30:1;97;1;0;1_", {}},
        {"a private prefix", "\x1b[?65;30;97;1;0;1_", {}},
        {"a number past 32 bits", "\x1b[65;30;97;1;4294967296;1_", {}},
        {"F11 and F12: no word with AH=00h", tap(0x7A, 87, 0, 0) + tap(0x7B, 88, 0, 0), {}},
    });
}

// A broken record must not swallow the key after it. Empty fields read as 0, yet "ESC [;30;;1_"
// still gives 0x1E61 from scan 30 alone. A record cut short by the next ESC is dropped, and the
// next one decodes.
TEST(Win32Input, BrokenRecordsLeaveTheNextKey) {
    check({
        {"missing fields are 0, the repeat count 1", "\x1b[;30;;1_", {{0x1E61, 0x00}}},
        {"a record cut short by the next one's ESC",
         "\x1b[65;30;97" + tap(0x42, 48, 'b', 0),
         {{0x3062, 0x00}}},
        {"a record cut short at the end, then nothing", "\x1b[65;30;97;1;0", {}},
        {"legacy bytes after the mode was turned off halfway",
         tap(0x41, 30, 'a', 0) + record(0x42, 48, 'b', 1, 0) + "c",
         {{0x1E61, 0x00}, {0x3062, 0x00}, {0x2E63, 0x00}}},
    });
}

// 500 taps make 1000 records in one buffer; all 500 presses must come through with no byte left
// over.
TEST(Win32Input, AFloodOfRecordsIsReadInFull) {
    std::string flood;
    for (int i = 0; i < 500; ++i) {
        flood += tap(0x41, 30, 'a', 0);
    }
    size_t left = 0;
    EXPECT_EQ(keys_of(flood, &left).size(), 500u);
    EXPECT_EQ(left, 0u);
}

}  // namespace
