// The shift state of a virtual console read as characters (one that refused key codes):
// the kernel's own modifier and lock state, asked with each key.
#pragma once

#include <stdint.h>

// True where standard input answers the kernel's shift-state query: a virtual console.
bool console_reports_shift_state();

// The shift-state byte of the console on standard input now (0 where it does not answer).
uint8_t console_shift_state_byte();
