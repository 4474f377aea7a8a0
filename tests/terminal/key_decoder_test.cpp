// The decoder against escape strings as terminals send them (kitty with and without its
// keyboard protocol flags, xterm with modifyOtherKeys, tmux, the Linux console).
#include "console/linux/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/linux/input_wait.h"
#include "console/linux/terminal/input_decode.h"

namespace {

// Single-letter aliases keep the case tables short.
constexpr KeyAction P = KeyAction::kPress;
constexpr KeyAction R = KeyAction::kRelease;
constexpr KeyAction T = KeyAction::kRepeat;
constexpr uint8_t S = kModShift;
constexpr uint8_t A = kModAlt;
constexpr uint8_t C = kModCtrl;
constexpr uint8_t CAPS = kModCapsLock;
constexpr uint8_t NUM = kModNumLock;

struct Expected {
    uint8_t key;
    uint8_t modifiers;
    KeyAction action;
};

struct DecodeCase {
    const char* what;
    std::string bytes;
    bool complete;                 // no more bytes come
    std::vector<Expected> events;  // in order
    // Gives the number of trailing bytes the decoder should keep for a later read. It is left at 0
    // when the input should be fully used.
    size_t left = 0;               // bytes left undecoded
};

// Decodes all of `bytes` with the read loop's own decode loop; returns the events and the
// count of bytes left for later.
std::vector<KeyEvent> decode_all(const std::string& bytes, bool complete, size_t* left,
                                 const KeyboardLayout& layout = kUsLayout) {
    // decode_terminal_input returns how many bytes it used. Inputs that carry no key event, such
    // as terminal replies, are skipped here, so only key events are compared.
    std::vector<KeyboardInput> inputs;
    const size_t used = decode_terminal_input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size(), complete, layout, inputs);
    std::vector<KeyEvent> events;
    for (const KeyboardInput& input : inputs) {
        if (input.has_event) {
            events.push_back(input.event);
        }
    }
    *left = bytes.size() - used;
    return events;
}

// Shows ESC as a word and other control or non-ASCII bytes as \xNN, so trace messages stay
// readable.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "ESC ";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Decodes `bytes` as they would come one read at a time, each byte its own read: decoded
// with `complete` false after every byte, then once more with `complete` as given.
std::vector<KeyEvent> decode_byte_by_byte(const std::string& bytes, bool complete, size_t* left) {
    std::vector<KeyEvent> events;
    std::string pending;
    // The loop runs one step past the last byte. That extra step adds nothing and decodes with
    // `complete` as given, which is how waiting input such as a lone ESC is finally settled.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        const bool last = i == bytes.size();
        if (!last) {
            pending += bytes[i];
        }
        size_t pending_left = 0;
        const std::vector<KeyEvent> more = decode_all(pending, last && complete, &pending_left);
        events.insert(events.end(), more.begin(), more.end());
        // Drops the bytes that were used and keeps the undecoded tail for the next read. For
        // example, "\x1B[A" waits with one byte, then two, and then gives Up and leaves nothing.
        pending.erase(0, pending.size() - pending_left);
    }
    *left = pending.size();
    return events;
}

void expect_events(const std::vector<KeyEvent>& events, const DecodeCase& c) {
    // ASSERT stops on a size mismatch before the loop could index past the shorter list.
    ASSERT_EQ(events.size(), c.events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].key, c.events[i].key) << "event " << i;
        EXPECT_EQ(events[i].modifiers, c.events[i].modifiers) << "event " << i;
        EXPECT_EQ(events[i].action, c.events[i].action) << "event " << i;
    }
}

// Checks the case with the bytes all in one read, and with each byte in a read of its own:
// where the reads split the input must not change the keys.
void expect_decodes(const DecodeCase& c) {
    // The trace names the case and its bytes, so a failure in either pass shows which input caused
    // it.
    SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
    size_t left = 0;
    {
        SCOPED_TRACE("all at once");
        expect_events(decode_all(c.bytes, c.complete, &left), c);
        EXPECT_EQ(left, c.left);
    }
    {
        SCOPED_TRACE("byte by byte");
        expect_events(decode_byte_by_byte(c.bytes, c.complete, &left), c);
        EXPECT_EQ(left, c.left);
    }
}

// The key numbers here are the decoder's own: a plain letter and its control byte give the same
// number. Tab, Enter and Backspace keep their own keys, not Ctrl+I, Ctrl+M or Ctrl+? (0x08 is
// Ctrl+H instead). An invalid UTF-8 byte is dropped alone, so the byte after it starts decoding
// again: "\xE1\x1B[B" still gives Down.
TEST(KeyDecoder, LegacyBytes) {
    const DecodeCase cases[] = {
        {"letter", "t", true, {{20, 0, P}}},
        {"upper-case letter is Shift", "T", true, {{20, S, P}}},
        {"shifted punctuation", "!+?", true, {{2, S, P}, {13, S, P}, {53, S, P}}},
        {"plain punctuation",
         "-=[;'`\\,./",
         true,
         {{12, 0, P},
          {13, 0, P},
          {26, 0, P},
          {39, 0, P},
          {40, 0, P},
          {41, 0, P},
          {43, 0, P},
          {51, 0, P},
          {52, 0, P},
          {53, 0, P}}},
        {"digits", "10", true, {{2, 0, P}, {11, 0, P}}},
        {"space", " ", true, {{kKeySpace, 0, P}}},
        {"plain key wins: Tab, Enter, Backspace",
         "\x09\x0D\x7F",
         true,
         {{kKeyTab, 0, P}, {kKeyEnter, 0, P}, {kKeyBackspace, 0, P}}},
        {"0x08 is Ctrl+H", "\x08", true, {{35, C, P}}},
        {"control bytes are Ctrl with their letter",
         "\x03\x13\x11\x16\x1A\x0A",
         true,
         {{46, C, P}, {31, C, P}, {16, C, P}, {47, C, P}, {44, C, P}, {36, C, P}}},
        {"Ctrl with @ \\ ] ^ _",
         std::string("\x00\x1C\x1D\x1E\x1F", 5),
         true,
         {{3, C, P}, {43, C, P}, {27, C, P}, {7, C, P}, {12, C, P}}},
        {"non-ASCII character is no key", "\xC3\xA9t", true, {{20, 0, P}}},
        {"unfinished UTF-8 waits", "\xC3", false, {}, 1},
        {"unfinished UTF-8 after the delay is dropped", "\xE2\x94", true, {}},
        {"three- and four-byte characters", "\xE2\x94\x80\xF0\x9F\x98\x80t", true, {{20, 0, P}}},
        {"stray lead byte does not swallow Down", "\xE1\x1B[B", false, {{kKeyDown, 0, P}}},
        {"stray lead byte does not swallow Ctrl+Z", "\xC0\x1A", false, {{44, C, P}}},
        {"lead byte cut short by a letter", "\xF0\x9Ft", false, {{20, 0, P}}},
        {"bytes that start nothing: continuation, C0, C1, F5-FF",
         "\x80t\xBFt\xC1t\xF5t\xFFt",
         false,
         {{20, 0, P}, {20, 0, P}, {20, 0, P}, {20, 0, P}, {20, 0, P}}},
        {"overlong, surrogate and past U+10FFFF are no characters",
         "\xE0\x80t\xED\xA0\x80t\xF4\x90\x80\x80t",
         false,
         {{20, 0, P}, {20, 0, P}, {20, 0, P}}},
    };
    for (const DecodeCase& c : cases) {
        expect_decodes(c);
    }
}

// An ESC cannot be told apart from the start of a sequence or an Alt prefix until more bytes come
// or the delay passes (complete). ESC followed by a byte is Alt with that byte's key; 0x14 gives
// key 20 (t) with Ctrl and Alt. ESCs pair off as Alt+Esc, and a leftover one waits. An unfinished
// CSI is dropped after the delay, and a new ESC inside it starts a new key.
TEST(KeyDecoder, EscapeAndAlt) {
    const DecodeCase cases[] = {
        {"lone ESC waits for the delay", "\x1B", false, {}, 1},
        {"lone ESC after the delay is Esc", "\x1B", true, {{kKeyEsc, 0, P}}},
        {"ESC letter is Alt", "\x1Bx", false, {{45, A, P}}},
        {"ESC upper-case letter is Alt+Shift", "\x1BX", false, {{45, A | S, P}}},
        {"ESC control byte is Ctrl+Alt", "\x1B\x14", false, {{20, C | A, P}}},
        {"ESC ESC after the delay is Alt+Esc", "\x1B\x1B", true, {{kKeyEsc, A, P}}},
        {"ESC ESC waits", "\x1B\x1B", false, {}, 2},
        {"a third ESC starts a new key", "\x1B\x1B\x1B", true, {{kKeyEsc, A, P}, {kKeyEsc, 0, P}}},
        {"a third ESC waits on its own", "\x1B\x1B\x1B", false, {{kKeyEsc, A, P}}, 1},
        {"Alt+Esc then Up", "\x1B\x1B\x1B[A", false, {{kKeyEsc, A, P}, {kKeyUp, 0, P}}},
        {"four ESC are Alt+Esc twice",
         "\x1B\x1B\x1B\x1B",
         true,
         {{kKeyEsc, A, P}, {kKeyEsc, A, P}}},
        {"ESC before a sequence is Alt", "\x1B\x1B[A", false, {{kKeyUp, A, P}}},
        {"ESC [ after the delay is Alt+[", "\x1B[", true, {{26, A, P}}},
        {"ESC O after the delay is Alt+Shift+O", "\x1BO", true, {{24, A | S, P}}},
        {"unfinished CSI waits", "\x1B[1;", false, {}, 4},
        {"unfinished CSI after the delay is dropped", "\x1B[1;", true, {}},
        {"CSI broken by ESC: the next key survives", "\x1B[1;\x1B[A", false, {{kKeyUp, 0, P}}},
        {"ESC O then a key sequence", "\x1BO\x1B[B", false, {{24, A | S, P}, {kKeyDown, 0, P}}},
        {"ESC [ then a key sequence", "\x1B[\x1B[B", false, {{26, A, P}, {kKeyDown, 0, P}}},
        {"xterm 8-bit-free Alt+T, then Esc", "\x1Bt\x1B", true, {{20, A, P}, {kKeyEsc, 0, P}}},
    };
    for (const DecodeCase& c : cases) {
        expect_decodes(c);
    }
}

// The modifier parameter is 1 plus the modifier bits (2 Shift, 3 Alt, 5 Ctrl), so "1;5D" is
// Ctrl+Left. Bit 8 (parameter 9) is dropped. "R" with no parameters or a first parameter of 1 is
// F3, while "24;80R" is a cursor position report and gives no key. modifyOtherKeys "27;mods;code~"
// carries the character code, so "27;6;84~" ('T') is Ctrl+Shift with t's key.
TEST(KeyDecoder, LegacySequences) {
    const DecodeCase cases[] = {
        {"arrows",
         "\x1B[A\x1B[B\x1B[C\x1B[D",
         false,
         {{kKeyUp, 0, P}, {kKeyDown, 0, P}, {kKeyRight, 0, P}, {kKeyLeft, 0, P}}},
        {"application cursor keys",
         "\x1BOA\x1BOH\x1BOF",
         false,
         {{kKeyUp, 0, P}, {kKeyHome, 0, P}, {kKeyEnd, 0, P}}},
        {"modified cursor keys",
         "\x1B[1;5D\x1B[1;3A\x1B[1;2H",
         false,
         {{kKeyLeft, C, P}, {kKeyUp, A, P}, {kKeyHome, S, P}}},
        {"F1-F4 in SS3 and CSI forms",
         "\x1BOP\x1BOS\x1B[1;2P\x1B[1;5S",
         false,
         {{kKeyF1, 0, P}, {62, 0, P}, {kKeyF1, S, P}, {62, C, P}}},
        {"F3 in both forms",
         "\x1B[13~\x1B[R\x1B[1;5R",
         false,
         {{61, 0, P}, {61, 0, P}, {61, C, P}}},
        {"a cursor position report is no key", "\x1B[24;80R", false, {}},
        {"F5-F12 tilde forms",
         "\x1B[15~\x1B[21~\x1B[21;2~\x1B[23~\x1B[24~",
         false,
         {{63, 0, P}, {kKeyF10, 0, P}, {kKeyF10, S, P}, {kKeyF11, 0, P}, {kKeyF12, 0, P}}},
        {"editing keys",
         "\x1B[2~\x1B[3~\x1B[5~\x1B[6~\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
         false,
         {{kKeyInsert, 0, P},
          {kKeyDelete, 0, P},
          {kKeyPageUp, 0, P},
          {kKeyPageDown, 0, P},
          {kKeyHome, 0, P},
          {kKeyEnd, 0, P},
          {kKeyHome, 0, P},
          {kKeyEnd, 0, P}}},
        {"back tab is Shift+Tab", "\x1B[Z", false, {{kKeyTab, S, P}}},
        {"application keypad",
         "\x1BOm\x1BOk\x1BOj\x1BOo\x1BOM\x1BOp\x1BOy\x1BOn",
         false,
         {{kKeyKeypadMinus, 0, P},
          {kKeyKeypadPlus, 0, P},
          {55, 0, P},
          {53, 0, P},
          {kKeyEnter, 0, P},
          {kKeyInsert, 0, P},
          {kKeyPageUp, 0, P},
          {kKeyDelete, 0, P}}},
        {"keypad 5 without Num Lock", "\x1B[E", false, {{kKeyKeypad5, 0, P}}},
        {"SS3 with a key number and modifiers",
         "\x1BO1;2P\x1BO0;2m\x1BO0;2k\x1BO1;5A",
         false,
         {{kKeyF1, S, P}, {kKeyKeypadMinus, S, P}, {kKeyKeypadPlus, S, P}, {kKeyUp, C, P}}},
        {"SS3 with the modifier alone",
         "\x1BO2P\x1BO5m",
         false,
         {{kKeyF1, S, P}, {kKeyKeypadMinus, C, P}}},
        {"SS3 broken by ESC: the next key survives", "\x1BO1;\x1B[A", false, {{kKeyUp, 0, P}}},
        {"Linux console F-key broken by ESC", "\x1B[[\x1B[A", false, {{kKeyUp, 0, P}}},
        {"modifyOtherKeys",
         "\x1B[27;5;9~\x1B[27;3;116~\x1B[27;7;116~\x1B[27;6;84~",
         false,
         {{kKeyTab, C, P}, {20, A, P}, {20, C | A, P}, {20, C | S, P}}},
        {"tmux extended keys", "\x1B[9;5u\x1B[13;5u", false, {{kKeyTab, C, P}, {kKeyEnter, C, P}}},
        {"Linux console F1-F5", "\x1B[[A\x1B[[E", false, {{kKeyF1, 0, P}, {63, 0, P}}},
        {"meta bit 8 is dropped", "\x1B[1;9A", false, {{kKeyUp, 0, P}}},
        {"terminal replies are no keys", "\x1B[?1;2c\x1B[?11u\x1B[>0;10;1c", false, {}},
        {"Esc, then a reply within the Esc delay", "\x1B\x1B[?62;22c", false, {{kKeyEsc, 0, P}}},
        {"unknown final byte is no key", "\x1B[5X", false, {}},
    };
    for (const DecodeCase& c : cases) {
        expect_decodes(c);
    }
}

// Kitty sends "code;mods:event u", where events 1, 2 and 3 are press, repeat and release. The
// modifiers are 1 plus bits, where 64 adds Caps Lock (65) and 128 adds Num Lock (129). The super,
// hyper and meta bits (9, 17, 33) are dropped. A modifier key's own press may or may not include
// its bit, and both forms are kept as sent.
TEST(KeyDecoder, KittyProtocol) {
    const DecodeCase cases[] = {
        {"Alt+T", "\x1B[116;3u", false, {{20, A, P}}},
        {"Ctrl+Alt+T", "\x1B[116;7u", false, {{20, C | A, P}}},
        {"Esc is unambiguous", "\x1B[27u", false, {{kKeyEsc, 0, P}}},
        {"Esc with Caps Lock", "\x1B[27;65u", false, {{kKeyEsc, CAPS, P}}},
        {"letter with Caps Lock", "\x1B[97;65u", false, {{30, CAPS, P}}},
        {"F10 with Num Lock", "\x1B[21;129~", false, {{kKeyF10, NUM, P}}},
        {"Shift+letter reports the base key", "\x1B[97;2u", false, {{30, S, P}}},
        {"event types",
         "\x1B[97;1:1u\x1B[97;1:2u\x1B[97;1:3u",
         false,
         {{30, 0, P}, {30, 0, T}, {30, 0, R}}},
        {"cursor key release",
         "\x1B[1;1:3A\x1B[2;5:3~",
         false,
         {{kKeyUp, 0, R}, {kKeyInsert, C, R}}},
        {"right Shift press and release, own bit absent or present",
         "\x1B[57447u\x1B[57447;2u\x1B[57447;2:3u\x1B[57447;1:3u",
         false,
         {{kKeyRightShift, 0, P},
          {kKeyRightShift, S, P},
          {kKeyRightShift, S, R},
          {kKeyRightShift, 0, R}}},
        {"left modifiers",
         "\x1B[57441u\x1B[57442u\x1B[57443u",
         false,
         {{kKeyLeftShift, 0, P}, {kKeyCtrl, 0, P}, {kKeyAlt, 0, P}}},
        {"right Ctrl and Alt are the enhanced keyboard's own",
         "\x1B[57448;5u\x1B[57449;3u",
         false,
         {{kKeyRightCtrl, C, P}, {kKeyRightAlt, A, P}}},
        {"keypad slash and Enter are the enhanced keyboard's own",
         "\x1B[57410;2u\x1B[57414u",
         false,
         {{kKeyKeypadSlash, S, P}, {kKeyKeypadEnter, 0, P}}},
        {"lock keys",
         "\x1B[57358u\x1B[57360;129u\x1B[57359u",
         false,
         {{kKeyCapsLock, 0, P}, {kKeyNumLock, NUM, P}, {kKeyScrollLock, 0, P}}},
        {"keypad minus and plus are their own keys",
         "\x1B[57412u\x1B[57413;129u",
         false,
         {{kKeyKeypadMinus, 0, P}, {kKeyKeypadPlus, NUM, P}}},
        {"keypad digits and cursor keys",
         "\x1B[57406;129u\x1B[57423u\x1B[57399u\x1B[57414u",
         false,
         {{kKeyHome, NUM, P}, {kKeyHome, 0, P}, {kKeyInsert, 0, P}, {kKeyKeypadEnter, 0, P}}},
        {"Enter, Tab and Backspace as codes",
         "\x1B[13u\x1B[9u\x1B[127u",
         false,
         {{kKeyEnter, 0, P}, {kKeyTab, 0, P}, {kKeyBackspace, 0, P}}},
        {"text field is ignored", "\x1B[97;2;65u", false, {{30, S, P}}},
        {"alternate key field is ignored", "\x1B[97:65;2u", false, {{30, S, P}}},
        {"super, hyper and meta are dropped",
         "\x1B[97;9u\x1B[97;17u\x1B[97;33u",
         false,
         {{30, 0, P}, {30, 0, P}, {30, 0, P}}},
        {"keys the PC lacks are no keys", "\x1B[57363u\x1B[57376u\x1B[57444u", false, {}},
        {"print screen", "\x1B[57361;5u", false, {{kKeyPrintScreen, C, P}}},
        {"sequences split across reads wait", "\x1B[116;", false, {}, 6},
    };
    for (const DecodeCase& c : cases) {
        expect_decodes(c);
    }
}

// Characters mapped back through the user's layout to the keys that typed them, in every
// form a character arrives in: plain, Alt as an ESC prefix, Ctrl as a control byte, kitty's
// key code without and with its base-layout key, xterm's modifyOtherKeys.
// Where kitty's protocol is in use the keypad's keys come as codes of their own (KP_UP), so the
// legacy cursor and editing forms are the grey keys; elsewhere they may be either, and are
// the keypad's.
TEST(KeyDecoder, KittysLegacyCursorFormsAreTheGreyKeys) {
    const std::string bytes = "\x1b[A\x1b[1;2H\x1b[3~\x1b[57419u\x1b[1;5P\x1b[E\x1b[Z";
    for (bool keypad_apart : {false, true}) {
        SCOPED_TRACE(keypad_apart);
        std::vector<KeyboardInput> inputs;
        decode_terminal_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true,
                              kUsLayout, inputs, keypad_apart);
        std::vector<uint8_t> keys;
        for (const KeyboardInput& input : inputs) {
            keys.push_back(input.event.key);
        }
        const std::vector<uint8_t> expected = {
            keypad_apart ? kKeyGreyUp : kKeyUp,
            keypad_apart ? kKeyGreyHome : kKeyHome,
            keypad_apart ? kKeyGreyDelete : kKeyDelete,
            kKeyUp,  // KP_UP
            kKeyF1,  // no twin
            kKeyKeypad5,
            kKeyTab,  // back tab
        };
        EXPECT_EQ(keys, expected);
    }
}

// find_keyboard_layout fills `layout` from its name and returns false when the name is unknown.
// Characters then map back to the key that types them in that layout, so "y" on de gives 44. With
// kitty's "121::122", code 121 is 'y' and the base key 122 is 'z'. On US the base key decides,
// which gives 44 as well.
TEST(KeyDecoder, CharactersThroughLayouts) {
    struct LayoutCase {
        const char* layout;
        DecodeCase c;
    };
    const LayoutCase cases[] = {
        {"de", {"Y and Z change places", "yzY", true, {{44, 0, P}, {21, 0, P}, {44, S, P}}}},
        {"de",
         {"umlauts and sharp s at their keys",
          "\xC3\xBC\xC3\xB6\xC3\xA4\xC3\x9F",
          true,
          {{26, 0, P}, {39, 0, P}, {40, 0, P}, {12, 0, P}}}},
        {"de", {"punctuation at its German place", "#-", true, {{43, 0, P}, {53, 0, P}}}},
        {"de", {"AltGr character is Alt with its key", "@", true, {{16, A, P}}}},
        {"de", {"Alt as ESC prefix", "\x1By", true, {{44, A, P}}}},
        {"de", {"Alt with an umlaut", "\x1B\xC3\xBC", false, {{26, A, P}}}},
        {"de", {"Alt with an umlaut not yet complete waits", "\x1B\xC3", false, {}, 2}},
        {"de", {"Ctrl byte through the layout", "\x19\x1A", true, {{44, C, P}, {21, C, P}}}},
        {"de", {"kitty code without base key", "\x1B[121;3u", false, {{44, A, P}}}},
        {"de", {"kitty code with base key", "\x1B[121::122;3u", false, {{44, A, P}}}},
        {"de", {"modifyOtherKeys code", "\x1B[27;5;252~", false, {{26, C, P}}}},
        {"de",
         {"characters the layout lacks: their US places", "`^", true, {{41, 0, P}, {7, S, P}}}},
        {"fr",
         {"AZERTY letters",
          "aqzwm",
          true,
          {{16, 0, P}, {30, 0, P}, {17, 0, P}, {44, 0, P}, {39, 0, P}}}},
        {"fr",
         {"digit row: symbols plain, digits with Shift",
          "&1\xC3\xA9",
          true,
          {{2, 0, P}, {2, S, P}, {3, 0, P}}}},
        {"fr",
         {"Alt+A on AZERTY",
          "\x1B"
          "a",
          true,
          {{16, A, P}}}},
        {"fr(bepo)",
         {"a variant's own places",
          "b\xC3\xA9poB",
          true,
          {{16, 0, P}, {17, 0, P}, {18, 0, P}, {19, 0, P}, {16, S, P}}}},
        {"ru",
         {"Cyrillic at its key, Latin at the US place",
          "\xD0\xB9q",
          true,
          {{16, 0, P}, {16, 0, P}}}},
        {"us", {"kitty base key wins over the key code", "\x1B[121::122;3u", false, {{44, A, P}}}},
        {"us", {"foot's form: base key and event type", "\x1B[121::122;3:1u", false, {{44, A, P}}}},
        {"us",
         {"non-ASCII is no key on US",
          "\xC3\xBC\x1B\xC3\xBCt",
          true,
          {{kKeyEsc, 0, P}, {20, 0, P}}}},
    };
    for (const LayoutCase& lc : cases) {
        SCOPED_TRACE(std::string(lc.layout) + ", " + lc.c.what + ": " + printable(lc.c.bytes));
        KeyboardLayout layout = kUsLayout;
        ASSERT_TRUE(find_keyboard_layout(lc.layout, layout));
        size_t left = 0;
        expect_events(decode_all(lc.c.bytes, lc.c.complete, &left, layout), lc.c);
        EXPECT_EQ(left, lc.c.left);
    }
}

// Floods far past what the read loop keeps waiting: each decodes without running out of
// stack, and every step uses one sequence's worth of bytes.
TEST(KeyDecoder, Floods) {
    struct Flood {
        const char* what;
        std::string bytes;
        size_t events;  // with complete true
    };
    const Flood floods[] = {
        {"ESC bytes", std::string(1000001, '\x1B'), 500001},
        {"ESC bytes then Up (the last pair Alt+Up)", std::string(1000000, '\x1B') + "[A", 500000},
        {"one CSI with endless parameters", "\x1B[" + std::string(100000, '1') + "A", 0},
        {"one SS3 with endless parameters", "\x1BO" + std::string(100000, ';') + "P", 1},
        {"lead bytes", std::string(100000, '\xF0'), 0},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        size_t left = 0;
        EXPECT_EQ(decode_all(f.bytes, true, &left).size(), f.events);
        EXPECT_EQ(left, 0u);
    }
}

// input_noise_length counts the leading bytes to drop once pending input passes
// kPendingInputLimit. It drops nothing up to the limit, everything when there is no ESC, and
// otherwise everything before the last ESC. If the tail from that ESC is itself over the limit,
// all bytes go, as in 10 + 1 + 1 + kPendingInputLimit.
TEST(KeyDecoder, NoiseDroppedPastTheLimit) {
    const std::string esc(1, '\x1B');
    struct Case {
        const char* what;
        std::string bytes;
        size_t dropped;
    };
    const Case cases[] = {
        {"up to the limit nothing", std::string(kPendingInputLimit, 'a'), 0},
        {"no ESC: all", std::string(kPendingInputLimit + 1, 'a'), kPendingInputLimit + 1},
        {"before the last ESC", std::string(4000, 'a') + esc + "[A" + std::string(1000, '1'), 4000},
        {"ESC flood: all but the last", std::string(5000, '\x1B'), 4999},
        {"the last sequence alone too long",
         std::string(10, 'a') + esc + "[" + std::string(kPendingInputLimit, '1'),
         kPendingInputLimit + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            input_noise_length(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.dropped);
    }
}

// Any bytes, including the pieces of real sequences cut anywhere: every step uses at least
// one byte once the delay has passed, never more than it was given, and events name keys.
TEST(KeyDecoder, AnyBytesAreConsumed) {
    const std::string pieces[] = {"\x1B", "[",    "O", "1",    ";", ":",  "5",
                                  "u",    "~",    "A", "R",    "?", "27", "57447",
                                  "\xC3", "\xA9", "t", "\x7F", " ", "[["};
    unsigned seed = 7;
    auto next_random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Each round builds 1 to 8 parts and decodes them with decode_key directly, first waiting for
    // more bytes and then with the delay passed.
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int count = 1 + int(next_random() % 8);
        for (int i = 0; i < count; ++i) {
            // About one part in four is a random byte, truncated to 8 bits. The rest are pieces of
            // real sequences.
            bytes += next_random() % 4 == 0 ? std::string(1, char(next_random()))
                                            : pieces[next_random() % 20];
        }
        for (bool complete : {false, true}) {
            size_t used = 0;
            while (used < bytes.size()) {
                const DecodedInput d =
                    decode_key(reinterpret_cast<const uint8_t*>(bytes.data()) + used,
                               bytes.size() - used, complete);
                ASSERT_LE(d.length, bytes.size() - used) << printable(bytes);
                // A step that uses nothing means "wait for more bytes". With complete true that
                // would loop forever, so it fails the test.
                if (d.length == 0) {
                    ASSERT_FALSE(complete) << printable(bytes);
                    break;
                }
                if (d.has_event) {
                    ASSERT_NE(d.event.key, kKeyNone) << printable(bytes);
                }
                used += d.length;
            }
        }
    }
}

}  // namespace
