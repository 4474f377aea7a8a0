// The question which keyboard protocol the terminal speaks, and its answers. qmk asks once
// when it takes the terminal over and goes on at once: the first frame does not wait for the
// answers, which are read with the keys whenever they come and are never keys themselves.
// Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The query: whether the terminal knows Windows Terminal's win32-input-mode (DECRQM for mode
// 9001, win32_input.h), the kitty keyboard flags (`CSI ? u`), then the primary device
// attributes (`CSI c`), which every terminal answers. Before the attributes answer, a mode
// answer of 1 or 2 means the terminal speaks win32-input-mode, a flags answer the kitty
// keyboard protocol; where both come, win32-input-mode, which reports the Scroll Lock too.
constexpr char kKeyboardQuery[] = "\x1b[?9001$p\x1b[?u\x1b[c";
// How long the answers are waited for, in milliseconds; a terminal that has not answered by
// then is taken for a legacy one.
constexpr long kQueryWaitMs = 1000;

enum class KeyboardProtocol : uint8_t {
    kNotAsked,   // no query sent (the state a session starts in): no answer is awaited
    kUndecided,  // asked, the attributes answer not in yet
    kKitty,      // the kitty keyboard protocol
    kWin32,      // Windows Terminal's win32-input-mode
    kLegacy,     // xterm's forms: metaSendsEscape, modifyOtherKeys, the application keypad
};

struct KeyboardQuery {
    KeyboardProtocol protocol;
    bool flags_answered;  // the kitty flags answer came while undecided
    bool win32_known;     // the win32-input-mode answer said 1 or 2 while undecided
};

// The state right after the query was sent.
KeyboardQuery keyboard_query_sent();

enum class QueryAnswer : uint8_t {
    kNone,              // not an answer to the query
    kKeyboardFlags,     // CSI ? flags u
    kDeviceAttributes,  // CSI ? attributes c
    kWin32InputMode,    // CSI ? 9001 ; 1 $ y or CSI ? 9001 ; 2 $ y: the mode is known
};

// What one sequence, as decode_key measured it off the input (`length` bytes), answers.
QueryAnswer query_answer_of(const uint8_t* bytes, size_t length);

// The state once `answer` has come. The attributes answer decides; once decided, nothing
// changes it.
KeyboardQuery after_answer(KeyboardQuery query, QueryAnswer answer);

// The state `elapsed_ms` after the query was sent: once kQueryWaitMs have passed without
// the attributes answer, kitty if its flags answer came, else legacy.
KeyboardQuery after_time(KeyboardQuery query, long elapsed_ms);

// How long, in milliseconds from `elapsed_ms` after the query, a wait for input may last
// before after_time must be asked again; -1 when no answer is awaited (no limit).
int query_wait_left_ms(KeyboardQuery query, long elapsed_ms);

// True while undecided when the input waiting to be decoded (`length` >= 1 bytes) is the
// start of an answer still on its way (`ESC [ ?` and parameters, perhaps the mode answer's
// `$`, no final byte yet): the Esc delay must not cut it into keys. A lone ESC or `ESC [` is not
// held back: those may be keys.
bool holds_answer_start(KeyboardQuery query, const uint8_t* bytes, size_t length);
