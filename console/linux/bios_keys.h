// Key events to what the PC BIOS gives for them: the int 16h AH=00h key word (scan code
// in the high byte, character in the low byte) and the shift-state byte at 0040:0017.
#pragma once

#include <stdint.h>

#include "console/keyboard.h"
#include "console/linux/terminal/key_decoder.h"

// The key word that int 16h AH=00h (not the enhanced AH=10h) returns for `key` pressed with
// the modifiers and locks of `shift_byte`, or 0 where that BIOS returns no key at all
// (F11, F12, Ctrl or Alt with most keys outside the letters, Alt with the keypad, ...).
// Alt wins over Ctrl, Ctrl over Shift; Caps Lock turns Shift round on the letters, Num
// Lock on the keypad.
uint16_t bios_key_word(uint8_t key, uint8_t shift_byte);

// What the keyboard is known to hold between events.
struct KeyboardState {
    bool left_shift_held;  // from the Shift keys' own press and release events (kitty)
    bool right_shift_held;
    uint8_t shift_byte;  // as of the last event
};

// A BIOS key that an event gives.
struct BiosKey {
    bool is_key;         // false: the event gives no key word (release, modifier, no key)
    uint16_t word;       // int 16h AH=00h key word
    uint8_t shift_byte;  // the shift-state byte while the key is read
};

// Applies one event to the keyboard state and returns the key it gives. Shift in the
// event's modifiers counts as the Shift keys seen held, or as left Shift when neither is
// known; locks are on only where the event reports them.
BiosKey apply_key_event(KeyboardState& state, const KeyEvent& event);

// The console's lock flags (KDGKBLED/KDSKBLED, low three bits: 1 Scroll, 2 Num, 4 Caps) as
// shift-byte lock bits, and back.
uint8_t locks_from_led_flags(int led_flags);
int led_flags_from_locks(uint8_t locks);

// True for the keys that only change the shift state: Shift, Ctrl, Alt and the locks.
bool is_modifier_key(uint8_t key);

// The shift-state byte from the Linux console's own state, for a console read as characters: the
// kernel's shift state (TIOCLINUX subcode 6: bit 0 Shift, 2 Ctrl, 3 Alt, 4 left Shift, 5 right
// Shift, 6-7 the Ctrl sides, 1 AltGr) and its keyboard LED flags (KDGKBLED: 1 Scroll, 2 Num, 4
// Caps).
uint8_t kernel_shift_byte(int kernel_shift_state, int led_flags);

// The shift-state byte of a key read on the Linux console: the console's Shift sides and
// locks, with Ctrl and Alt also taken from the bytes (`decoded`, as apply_key_event made it)
// and the bytes' Shift kept where the console shows none.
uint8_t combine_console_shift_byte(uint8_t decoded, uint8_t console);
