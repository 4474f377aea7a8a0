// The decode loop over the session's pending input, in its two forms: the terminal's bytes
// (key events and the answers to the keyboard query) and a virtual console's key codes; and
// the bound that keeps the pending input from growing without end. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "console/linux/terminal/key_decoder.h"
#include "console/linux/terminal/keyboard_query.h"
#include "console/linux/vt/console_keyboard.h"

// A key event, or a sequence that answers the keyboard query. Sequences that are neither
// (other replies, keys the PC does not have) give nothing.
struct TerminalInput {
    bool has_event;
    KeyEvent event;
    QueryAnswer answer;  // without an event
};

// Decodes `bytes` (`length` >= 0) from the start as far as they go now (decode_key's
// `complete`), characters through `layout`, appending what they give to `out` in order.
// Returns the bytes used; the rest waits for more input.
size_t decode_terminal_input(const uint8_t* bytes, size_t length, bool complete,
                             const KeyboardLayout& layout, std::vector<TerminalInput>& out);

// The same for the medium-raw key codes of a virtual console (decode_medium_raw): appends
// each event, a given-up unfinished one (code 0) too.
size_t decode_key_code_input(const uint8_t* bytes, size_t length, bool complete,
                             std::vector<ConsoleKeyCode>& out);

// Appends `count` bytes to the pending input, then drops what input_noise_length calls
// noise: the pending input never stays longer than kPendingInputLimit bytes but for one
// sequence's worth.
void add_pending_input(std::vector<uint8_t>& pending, const uint8_t* bytes, size_t count);
