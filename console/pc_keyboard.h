// The PC keyboard model: key events to what the PC BIOS gives for them, the int 16h AH=00h
// key word (scan code in the high byte, character in the low byte) and the shift-state byte
// at 0040:0017. Pure functions over one table, shared by every platform that has no BIOS of
// its own (the terminal, the Linux console, the browser); QMK.COM asks the real BIOS.
#pragma once

#include <stdint.h>

#include "console/key_event.h"
#include "console/keyboard.h"

// The key word that int 16h AH=00h (not the enhanced AH=10h) returns for `key` pressed with
// the modifiers and locks of `shift_byte`, or 0 where that BIOS returns no key at all
// (F11, F12, Ctrl or Alt with most keys outside the letters, Alt with the keypad, ...).
// Alt wins over Ctrl, Ctrl over Shift; Caps Lock turns Shift round on the letters, Num
// Lock on the keypad.
uint16_t bios_key_word(uint8_t key, uint8_t shift_byte);

// The key word of Esc, alone or with Shift, Ctrl or a lock.
constexpr uint16_t kEscKeyWord = 0x011B;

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

// True for the keys that only change the shift state: Shift, Ctrl, Alt and the locks.
bool is_modifier_key(uint8_t key);

// The key word of a key that only the enhanced keyboard has, named by the key whose word it
// shares: the separate cursor and editing keys (kKeyHome to kKeyDelete, but kKeyKeypadMinus,
// kKeyKeypad5 and kKeyKeypadPlus) give the keypad's word with Num Lock off, whatever Shift and
// Num Lock; keypad slash (kKeySlash) gives the slash's word, with or without Shift, and none
// with Ctrl or Alt. 0 for other keys.
uint16_t enhanced_key_word(uint8_t key, uint8_t shift_byte);

// apply_key_event for an event of a key that only the enhanced keyboard has, where the source
// tells such keys apart (a grey cursor key from the keypad's): its word is enhanced_key_word's.
BiosKey apply_enhanced_key_event(KeyboardState& state, const KeyEvent& event);
