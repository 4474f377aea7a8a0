// The shift state of a virtual console read as characters (one that refused key codes):
// the kernel's own modifier and lock state, asked with each key.
#pragma once

#include <stdint.h>

// True where standard input answers the kernel's shift-state query: a virtual console.
bool console_reports_shift_state();

// The shift-state byte of the console on standard input now (0 where it does not answer).
uint8_t console_shift_state_byte();

// The shift-state byte of a key read on this console as characters: `decoded` (as the
// terminal's bytes gave it) combined with the console's own state now
// (combine_console_shift_byte).
uint8_t console_shift_byte_with(uint8_t decoded);
