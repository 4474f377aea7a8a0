// The Linux virtual console's keyboard read as key codes (KDSKBMODE K_MEDIUMRAW) to what the
// PC BIOS gives: qmk keeps the PC's keyboard state itself (Shift sides, Ctrl, Alt, the three
// locks), as the BIOS keeps it at 0040:0017. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/pc_keyboard.h"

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

// The PC keyboard as qmk keeps it on the console.
struct ConsoleKeyboard {
    bool left_shift;
    bool right_shift;
    bool left_ctrl;
    bool right_ctrl;
    bool left_alt;
    bool right_alt;
    // Lock keys held: a lock toggles on the press, not on the held key's repeats.
    bool caps_lock_held;
    bool num_lock_held;
    bool scroll_lock_held;
    uint8_t locks;  // kScrollLockBit, kNumLockBit and kCapsLockBit of the shift byte
};

// What one event gives.
struct ConsoleKeyResult {
    BiosKey key;         // is_key false for releases, modifiers, locks and keys without a word
    bool locks_changed;  // a lock key toggled its lock: the console's lock flags follow
};

// Applies one key code event to `keyboard`. Either Alt key is Alt and either Ctrl key Ctrl,
// as the BIOS reads them; the separate cursor and editing keys give the same words as the
// keypad's with Num Lock off, whatever Shift and Num Lock, and keypad Enter and keypad slash
// the words of Enter and slash.
ConsoleKeyResult apply_console_key(ConsoleKeyboard& keyboard, uint16_t code, bool pressed);

// The shift-state byte the keyboard's state gives (0040:0017 without the Insert bit).
uint8_t kept_keyboard_shift_byte(const ConsoleKeyboard& keyboard);

// The lock flags that the console gets back (KDSKBLED) from those it has now (`now`, kept by
// qmk as the user left the locks) and those it had when qmk took it over (`found`): Caps and
// Num Lock as they are now; Scroll Lock and the flags' defaults (bits 4-6) as found, because
// the console's Scroll Lock is Hold, a stopped output that a flag alone would misreport.
int led_flags_given_back(int now, int found);
