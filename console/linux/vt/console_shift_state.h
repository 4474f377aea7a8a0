// The shift state of a virtual console read as characters (one that refused key codes):
// the kernel's own modifier and lock state, asked with each key.
#pragma once

#include <stdint.h>

#include "console/key_event.h"

// True where standard input answers the kernel's shift-state query: a virtual console.
bool console_reports_shift_state();

// The events a key read on this console as characters stands for, with the console's own
// modifiers and locks asked now (console_state_events; SessionKeyboard::events_of).
int console_character_events(const KeyEvent& decoded, KeyEvent* events);
