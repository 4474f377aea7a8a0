// The console's key codes (K_MEDIUMRAW bytes) to BIOS key words and shift bytes, through the
// PC keyboard model's state between them as the console keeps it (no modifiers reported).
#include "console/linux/vt/console_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/linux/terminal/input_decode.h"
#include "console/linux/vt/console_shift_bits.h"
#include "console/pc_keyboard.h"
#include "tests/shift_bits.h"

namespace {

// Linux key codes by name, and a release of each (bit 7).
constexpr uint8_t ESC = 1, ONE = 2, T = 20, A = 30, X = 45, Z = 44, C = 46;
constexpr uint8_t LCTRL = 29, LSHIFT = 42, RSHIFT = 54, LALT = 56, CAPSLOCK = 58;
constexpr uint8_t F1 = 59, F10 = 68, NUMLOCK = 69, SCROLLLOCK = 70, KP7 = 71, KPMINUS = 74;
constexpr uint8_t KPPLUS = 78, KPPGDN = 81, KPENTER = 96, RCTRL = 97, KPSLASH = 98;
constexpr uint8_t SYSRQ = 99, RALT = 100, HOME = 102, UP = 103, PGDN = 109, DEL = 111;
constexpr uint8_t LMETA = 125;
// A release is the press code with bit 7 set: up(A) is 30 | 0x80 = 0x9E, the byte MediumRawEvents
// decodes as A released.
constexpr uint8_t up(uint8_t code) {
    return uint8_t(code | 0x80);
}

// start_locks seeds the lock bits before the first byte, and end_locks is what they must be after
// the last.
struct SequenceCase {
    const char* what;
    uint8_t start_locks;
    std::vector<uint8_t> bytes;
    // The keys given, in order: word and shift byte.
    std::vector<std::pair<uint16_t, uint8_t>> keys;
    uint8_t end_locks;
};

// Words and shift bytes are compared as text such as 1E41/08, so a failure prints both in hex.
std::string hex(uint16_t word, uint8_t shift_byte) {
    char text[16];
    snprintf(text, sizeof text, "%04X/%02X", word, shift_byte);
    return text;
}

TEST(ConsoleKeyboard, SequencesGiveTheBiosKeys) {
    // A BIOS word holds the scan code in the high byte and the character in the low byte. 0x1E41
    // is scan 0x1E with 'A', and 0x1E61 is the same scan with 'a'. Alt combinations and separate
    // cursor keys give character 0, as in 0x2D00 for Alt+X. Caps Lock with Shift gives the small
    // letter.
    const SequenceCase cases[] = {
        {"right Shift+A", 0, {RSHIFT, A, up(A), up(RSHIFT)}, {{0x1E41, RS}}, 0},
        {"left Shift+A", 0, {LSHIFT, A, up(A), up(LSHIFT)}, {{0x1E41, LS}}, 0},
        {"both Shifts", 0, {LSHIFT, RSHIFT, A}, {{0x1E41, LS | RS}}, 0},
        {"Shift released before the key", 0, {LSHIFT, up(LSHIFT), A}, {{0x1E61, 0}}, 0},
        {"Caps Lock toggles on its press", 0, {CAPSLOCK, up(CAPSLOCK), A}, {{0x1E41, CAPS}}, CAPS},
        {"Caps Lock's repeats do not toggle it again",
         0,
         {CAPSLOCK, CAPSLOCK, CAPSLOCK, up(CAPSLOCK), A},
         {{0x1E41, CAPS}},
         CAPS},
        {"Caps Lock off again", CAPS, {CAPSLOCK, up(CAPSLOCK), ESC}, {{0x011B, 0}}, 0},
        {"Caps Lock with Esc", CAPS, {ESC, up(ESC)}, {{0x011B, CAPS}}, CAPS},
        {"Caps Lock with Shift gives the small letter",
         CAPS,
         {LSHIFT, A},
         {{0x1E61, LS | CAPS}},
         CAPS},
        {"Num Lock at start, F10", NUM, {F10}, {{0x4400, NUM}}, NUM},
        {"Num Lock off, then Esc", NUM, {NUMLOCK, up(NUMLOCK), ESC}, {{0x011B, 0}}, 0},
        {"Scroll Lock is a lock", 0, {SCROLLLOCK, up(SCROLLLOCK), A}, {{0x1E61, SCROLL}}, SCROLL},
        {"Ctrl+Alt+T", 0, {LCTRL, LALT, T}, {{0x1400, CTRL | ALT}}, 0},
        {"right Ctrl and right Alt", 0, {RCTRL, RALT, T}, {{0x1400, CTRL | ALT}}, 0},
        {"Alt+X", 0, {LALT, X, up(X), up(LALT)}, {{0x2D00, ALT}}, 0},
        {"right Alt+X", 0, {RALT, X, up(X), up(RALT)}, {{0x2D00, ALT}}, 0},
        {"one Alt released, the other held", 0, {LALT, RALT, up(LALT), X}, {{0x2D00, ALT}}, 0},
        {"Ctrl+C", 0, {LCTRL, C}, {{0x2E03, CTRL}}, 0},
        {"Ctrl+Z", 0, {RCTRL, Z}, {{0x2C1A, CTRL}}, 0},
        {"keypad minus and plus, Num Lock off",
         0,
         {KPMINUS, KPPLUS},
         {{0x4A2D, 0}, {0x4E2B, 0}},
         0},
        {"keypad minus and plus, Num Lock on",
         NUM,
         {KPMINUS, KPPLUS},
         {{0x4A2D, NUM}, {0x4E2B, NUM}},
         NUM},
        {"keypad 7 with Num Lock is the digit", NUM, {KP7}, {{0x4737, NUM}}, NUM},
        {"separate Home ignores Num Lock", NUM, {HOME}, {{0x4700, NUM}}, NUM},
        {"separate Up ignores Shift", 0, {RSHIFT, UP}, {{0x4800, RS}}, 0},
        {"separate Delete with Num Lock and Shift", NUM, {LSHIFT, DEL}, {{0x5300, LS | NUM}}, NUM},
        {"Ctrl+PgDn, both keys", 0, {LCTRL, KPPGDN, PGDN}, {{0x7600, CTRL}, {0x7600, CTRL}}, 0},
        {"keypad Enter", 0, {KPENTER}, {{0x1C0D, 0}}, 0},
        {"keypad slash with Shift", 0, {LSHIFT, KPSLASH}, {{0x352F, LS}}, 0},
        {"Ctrl+keypad slash gives none", 0, {LCTRL, KPSLASH}, {}, 0},
        {"Ctrl+Print Screen", 0, {LCTRL, SYSRQ}, {{0x7200, CTRL}}, 0},
        {"Print Screen alone gives none", 0, {SYSRQ}, {}, 0},
        {"Shift+F1, Alt+1, Alt+F1",
         0,
         {LSHIFT, F1, up(LSHIFT), LALT, ONE, F1},
         {{0x5400, LS}, {0x7800, ALT}, {0x6800, ALT}},
         0},
        {"a Windows key gives none", 0, {LMETA, A}, {{0x1E61, 0}}, 0},
        {"a release of a key never pressed", 0, {up(LSHIFT), up(A), A}, {{0x1E61, 0}}, 0},
        {"a held key repeats", 0, {A, A}, {{0x1E61, 0}, {0x1E61, 0}}, 0},
        {"a code of three bytes: Pause gives none", 0, {0x00, 0x80, 0xF7, A}, {{0x1E61, 0}}, 0},
        {"three bytes released", 0, {0x80, 0x81, 0x80, A}, {{0x1E61, 0}}, 0},
    };
    for (const SequenceCase& c : cases) {
        // Only the locks come from the case. kNone means the console reports no modifiers, so
        // Shift, Ctrl and Alt come from the key events alone.
        KeyboardState keyboard = {ModifierReports::kNone, 0, c.start_locks, 0, 0};
        std::vector<std::string> got;
        size_t at = 0;
        while (at < c.bytes.size()) {
            const ConsoleKeyCode code =
                decode_medium_raw(c.bytes.data() + at, c.bytes.size() - at, false);
            ASSERT_GT(code.length, 0u) << c.what;
            at += code.length;
            const uint8_t locks_before = keyboard.locks;
            const KeyEventResult result = apply_key_event(keyboard, console_key_event(code));
            // locks_changed must be true exactly when this event altered the lock bits. Caps
            // Lock's first press does; its repeats do not.
            EXPECT_EQ(result.locks_changed, keyboard.locks != locks_before) << c.what;
            // Modifier presses, releases, and keys such as Pause or Print Screen alone give no key
            // and add nothing.
            if (result.key.is_key) {
                got.push_back(hex(result.key.word, result.key.shift_byte));
            }
        }
        std::vector<std::string> wanted;
        for (const auto& key : c.keys) {
            wanted.push_back(hex(key.first, key.second));
        }
        // Comparing whole lists checks the number of keys too, so Ctrl+keypad slash must give none
        // and a held A must give two.
        EXPECT_EQ(got, wanted) << c.what;
        EXPECT_EQ(keyboard.locks, c.end_locks) << c.what;
    }
}

TEST(ConsoleKeyboard, MediumRawEvents) {
    const uint8_t pause_press[] = {0x00, 0x80, 0xF7};
    // Only two of Pause's three bytes are given. Without giving up, the decoder waits for more;
    // giving up consumes both bytes and yields code 0.
    EXPECT_EQ(decode_medium_raw(pause_press, 2, false).length, 0u) << "unfinished: waits";
    EXPECT_EQ(decode_medium_raw(pause_press, 2, true).length, 2u) << "given up";
    EXPECT_EQ(decode_medium_raw(pause_press, 2, true).code, 0);
    const ConsoleKeyCode pause = decode_medium_raw(pause_press, 3, false);
    // The two trailing bytes carry the code seven bits each, high part first: 0x80 contributes 0,
    // and 0xF7 & 0x7F = 119.
    EXPECT_EQ(pause.code, 119);
    EXPECT_TRUE(pause.pressed);
    const uint8_t release[] = {0x9E};
    const ConsoleKeyCode a_up = decode_medium_raw(release, 1, false);
    EXPECT_EQ(a_up.code, 30);
    EXPECT_FALSE(a_up.pressed);
}

TEST(ConsoleKeyboard, LockFlags) {
    struct Case {
        int flags;
        uint8_t locks;
    } const cases[] = {{0, 0}, {1, SCROLL}, {2, NUM}, {4, CAPS}, {7, SCROLL | NUM | CAPS}};
    for (const Case& c : cases) {
        EXPECT_EQ(locks_from_led_flags(c.flags), c.locks) << c.flags;
        EXPECT_EQ(led_flags_from_locks(c.locks), c.flags) << c.flags;
    }
    // Only the low three bits are locks: 0x72 keeps 2, which is Num, and its 0x70 bits are
    // dropped.
    EXPECT_EQ(locks_from_led_flags(0x72), NUM) << "the defaults' bits are no locks";
    // Given back: Caps and Num as now; Scroll Lock (the console's Hold) and the defaults as
    // found.
    EXPECT_EQ(led_flags_given_back(0x07, 0x20), 0x26);
    EXPECT_EQ(led_flags_given_back(0x00, 0x27), 0x21);
    EXPECT_EQ(led_flags_given_back(0x01, 0x00), 0x00);
}

// The shift byte a key read on the console as characters is typed with: the events
// console_state_events makes of it and the console's state, applied to the terminal's PC
// keyboard.
uint8_t console_character_shift_byte(uint8_t decoded_modifiers, int kernel, int leds) {
    // Each call starts from its own copy of the terminal's starting state, so cases never share
    // locks or modifiers.
    KeyboardState state = kTerminalKeyboardStart;
    KeyEvent events[kConsoleStateEvents];
    const int count = console_state_events(KeyEvent{kKeyQ, decoded_modifiers, KeyAction::kPress},
                                           kernel, leds, events);
    BiosKey key = {};
    for (int i = 0; i < count; ++i) {
        // key keeps only the last event's result, so the check below needs the events to end with
        // the Q press that gives a key.
        key = apply_key_event(state, events[i]).key;
    }
    EXPECT_TRUE(key.is_key);
    return key.shift_byte;
}

TEST(ConsoleShiftByte, KernelStateAndLeds) {
    struct Case {
        int kernel;
        int leds;
        uint8_t expected;
    };
    // The kernel bits are 0 Shift, 1 AltGr, 2 Ctrl, 3 Alt, 4 left Shift, 5 right Shift and 7 right
    // Ctrl; leds are as in LockFlags. Shift without a side bit counts as left Shift, and AltGr
    // sets nothing.
    const Case cases[] = {
        {0, 0, 0},
        {1 << 0 | 1 << 5, 0, RS},    // Shift, right side
        {1 << 0 | 1 << 4, 0, LS},    // Shift, left side
        {1 << 0, 0, LS},             // Shift, side unknown
        {1 << 2 | 1 << 7, 0, CTRL},  // right Ctrl
        {1 << 3, 0, ALT},
        {1 << 1, 0, 0},  // AltGr is no PC modifier
        {0, 1, SCROLL},
        {0, 2, NUM},
        {0, 4, CAPS},
        {1 << 3 | 1 << 2, 7, CTRL | ALT | SCROLL | NUM | CAPS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console_character_shift_byte(0, c.kernel, c.leds), c.expected)
            << "kernel " << c.kernel << " leds " << c.leds;
    }
}

TEST(ConsoleShiftByte, CombinedWithTheDecodedKey) {
    struct Case {
        const char* what;
        uint8_t decoded;  // the modifiers the bytes gave
        int kernel;
        int leds;
        uint8_t expected;
    };
    // The console's right Shift replaces the bytes' Shift. The bytes' Shift alone becomes left
    // Shift. Lock bits come only from leds, so leds 5 adds Caps and Scroll, while the bytes' Caps
    // Lock adds nothing.
    const Case cases[] = {
        {"console's right Shift beats the bytes' Shift", kModShift, 1 << 0 | 1 << 5, 0, RS},
        {"bytes' Shift kept when the console shows none", kModShift, 0, 2, LS | NUM},
        {"Alt from an ESC prefix", kModAlt, 0, 0, ALT},
        {"Ctrl from a control byte, locks from the console", kModCtrl, 0, 5, CTRL | CAPS | SCROLL},
        {"the console's Alt", 0, 1 << 3, 0, ALT},
        {"the bytes' locks are not the console's", kModCapsLock, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console_character_shift_byte(c.decoded, c.kernel, c.leds), c.expected) << c.what;
    }
}

}  // namespace
