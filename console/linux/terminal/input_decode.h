// The decode loop over a terminal's pending bytes: key events and the answers to the keyboard
// query. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "console/linux/session_keys.h"
#include "console/linux/terminal/key_decoder.h"
#include "console/linux/terminal/keyboard_query.h"
#include "console/pc_keyboard.h"

// The PC keyboard as a terminal's key events build it from the start: Shift, Ctrl and Alt
// with each event, and the locks too (the protocols that send lock keys, kitty's and Windows
// Terminal's, report the locks with every event; the others report none and send no lock
// keys).
constexpr KeyboardState kTerminalKeyboardStart = {ModifierReports::kWithEachEvent, 0, 0, 0,
                                                  kLockBits};

// Decodes `bytes` (`length` >= 0) from the start as far as they go now (decode_key's
// `complete`), characters through `layout`, appending what they give to `out` in order: key
// events, and the sequences that answer the keyboard query (their QueryAnswer as the answer).
// Sequences that are neither (other replies, keys the PC does not have) give nothing.
// Returns the bytes used; the rest waits for more input.
// `keypad_apart`: the terminal reports the keypad's keys by codes of their own (kitty's
// protocol), so its cursor and editing keys in the legacy forms (CSI with a letter or ~) are
// the separate grey keys (console/key_event.h's kKeyGrey...), not the keypad's.
size_t decode_terminal_input(const uint8_t* bytes, size_t length, bool complete,
                             const KeyboardLayout& layout, std::vector<KeyboardInput>& out,
                             bool keypad_apart = false);
