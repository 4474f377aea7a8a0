// The terminal key protocols qmk can read a terminal's keys with, one row each: the question
// that finds whether the terminal speaks it, how the answer is told, the bytes that set the
// protocol's modes and the ones that undo them, whether its keys come by place, and the layout
// note it gives. Each protocol's key events have a decoder file of their own (kitty_keys,
// win32_input, legacy_keys), the forms being told apart by their bytes alone (key_decoder).
// A new protocol is a row here and a decoder file, and three places that tell it apart: its
// answer's QueryAnswer value (recognised in keyboard_query), its keys' final byte in
// key_decoder's dispatch, and its layout note's detection in layout_choice. Pure data, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

enum class KeyboardProtocol : uint8_t {
    kNotAsked,   // no query sent (the state a session starts in): no answer is awaited
    kUndecided,  // asked, the attributes answer not in yet
    kKitty,      // the kitty keyboard protocol
    kWin32,      // Windows Terminal's win32-input-mode
    kLegacy,     // xterm's forms: metaSendsEscape, modifyOtherKeys, the application keypad
};

enum class QueryAnswer : uint8_t {
    kNone,              // not an answer to the query
    kKeyboardFlags,     // CSI ? flags u
    kDeviceAttributes,  // CSI ? attributes c
    kWin32InputMode,    // CSI ? 9001 ; 1 $ y or CSI ? 9001 ; 2 $ y: the mode is known
};

struct KeyboardProtocolRow {
    KeyboardProtocol protocol;
    // Asks whether the terminal speaks the protocol; "" for the one taken where none is known.
    const char* query;
    // The answer that says it does (kNone: the fallback's, which needs none): `ESC [ ?`,
    // parameters (digits, ';', ':'), then `answer_end`; where `answer_parameters` is set, it
    // must accept the parameters too.
    QueryAnswer answer;
    const char* answer_end;
    bool (*answer_parameters)(const uint8_t* p, size_t n);
    // Set once the protocol is decided, on the alternate screen; undone on every way out.
    const char* set;
    const char* reset;
    // Key events name the key's place, releases included: the characters need no layout, and
    // the last key's releases may still be on their way when the session ends.
    bool reports_places;
    // The layout note where the terminal is known to read keys this way; 0 where it does not.
    const char* places_note;
};

// In the order a decision prefers them: the first whose answer came, else the last (legacy).
constexpr size_t kKeyboardProtocolCount = 3;
extern const KeyboardProtocolRow kKeyboardProtocols[kKeyboardProtocolCount];

// The row of `protocol`, or 0 for kNotAsked and kUndecided (no modes set).
const KeyboardProtocolRow* protocol_row(KeyboardProtocol protocol);

// The whole query: each protocol's question in table order, then the primary device
// attributes (`CSI c`), which every terminal answers and so closes the asking.
std::string keyboard_query_bytes();
