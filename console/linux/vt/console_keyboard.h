// The Linux virtual console's keyboard read as key codes (KDSKBMODE K_MEDIUMRAW) to the PC
// keyboard's key events: the medium-raw bytes decoded, and the Linux key codes named by the
// PC keys at their places. Pure functions, no I/O; the keyboard's state is the PC keyboard
// model's (console/pc_keyboard).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/key_event.h"

// One key event of the medium-raw byte stream: a Linux key code (1-16383; 1-88 are the PC's
// scan codes, the keys of the enhanced keyboard have codes of their own from 96 on).
struct ConsoleKeyCode {
    size_t length;  // bytes used from the start; 0: the bytes begin an unfinished event
    uint16_t code;  // 0 where the bytes are no event (an unfinished one, given up)
    bool pressed;   // false: released; a held key repeats its press
};

// Decodes the first event of `bytes`, `length` >= 1: one byte (code 1-127, bit 7 set on
// release) or three (0 with the release bit, then the code's high and low seven bits, each
// with bit 7 set). With `complete` false an unfinished three-byte event is left alone
// (length 0); with it true its bytes are skipped as no event.
ConsoleKeyCode decode_medium_raw(const uint8_t* bytes, size_t length, bool complete);

// The key event of one decoded key code: the key at that place (kKeyNone where the PC
// keyboard has none), pressed or released; the console reports no modifiers, the keyboard
// state knows them from the modifier keys' own events (ModifierReports::kNone). A held key's
// repeats arrive as presses.
KeyEvent console_key_event(const ConsoleKeyCode& code);

// The lock flags that the console gets back (KDSKBLED) from those it has now (`now`, kept by
// qmk as the user left the locks) and those it had when qmk took it over (`found`): Caps and
// Num Lock as they are now; Scroll Lock and the flags' defaults (bits 4-6) as found, because
// the console's Scroll Lock is Hold, a stopped output that a flag alone would misreport.
int led_flags_given_back(int now, int found);
