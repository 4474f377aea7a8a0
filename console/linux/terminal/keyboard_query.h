// The question which keyboard protocol the terminal speaks, and its answers. qmk asks once
// when it takes the terminal over and goes on at once: the first frame does not wait for the
// answers, which are read with the keys whenever they come and are never keys themselves.
// Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/linux/terminal/keyboard_protocols.h"

// How long the answers are waited for, in milliseconds; a terminal that has not answered by
// then is taken for a legacy one.
constexpr long kQueryWaitMs = 1000;

struct KeyboardQuery {
    KeyboardProtocol protocol;
    // Bit i: the answer of kKeyboardProtocols[i] came while undecided.
    uint8_t answered;
};

// The state right after the query was sent.
KeyboardQuery keyboard_query_sent();

// What one sequence, as decode_key measured it off the input (`length` bytes), answers.
QueryAnswer query_answer_of(const uint8_t* bytes, size_t length);

// The state once `answer` has come. The attributes answer decides: the first protocol in
// table order whose answer came, else the last; once decided, nothing changes it.
KeyboardQuery after_answer(KeyboardQuery query, QueryAnswer answer);

// The state `elapsed_ms` after the query was sent: once kQueryWaitMs have passed without
// the attributes answer, as the attributes answer would have decided.
KeyboardQuery after_time(KeyboardQuery query, long elapsed_ms);

// How long, in milliseconds from `elapsed_ms` after the query, a wait for input may last
// before after_time must be asked again; -1 when no answer is awaited (no limit).
int query_wait_left_ms(KeyboardQuery query, long elapsed_ms);

// True while undecided when the input waiting to be decoded (`length` >= 1 bytes) is the
// start of an answer still on its way (`ESC [ ?` and parameters, perhaps the start of a
// protocol's answer end, no final byte yet): the Esc delay must not cut it into keys. A lone ESC or
// `ESC [` is not held back: those may be keys.
bool holds_answer_start(KeyboardQuery query, const uint8_t* bytes, size_t length);
