// The PC keyboard model: key events to what the PC BIOS gives for them, the int 16h AH=00h
// key word (scan code in the high byte, character in the low byte) and the shift-state byte
// at 0040:0017, with the one state machine of the keyboard between events (modifier sides,
// locks). Pure functions over one table, shared by every platform that has no BIOS of its
// own (the terminal, the Linux console, the browser); QMK.COM asks the real BIOS.
#pragma once

#include <stdint.h>

#include "console/key_event.h"
#include "console/keyboard.h"

// The key word that int 16h AH=00h (not the enhanced AH=10h) returns for `key` pressed with
// the modifiers and locks of `shift_byte`, or 0 where that BIOS returns no key at all
// (F11, F12, Ctrl or Alt with most keys outside the letters, Alt with the keypad, ...).
// Alt wins over Ctrl, Ctrl over Shift; Caps Lock turns Shift round on the letters, Num
// Lock on the keypad. The enhanced keyboard's own keys: the separate cursor and editing keys
// give their keypad twin's word with Num Lock off, whatever Shift and Num Lock; keypad slash
// the slash's word, with or without Shift, and none with Ctrl or Alt; keypad Enter Enter's;
// Print Screen a word only with Ctrl alone.
uint16_t bios_key_word(uint8_t key, uint8_t shift_byte);

// The key word of Esc, alone or with Shift, Ctrl or a lock.
const uint16_t kEscKeyWord = 0x011B;

// Where a source's events tell Shift, Ctrl and Alt.
enum ModifierReports {
    kWithEachEvent,  // in each event's modifiers (terminals, the browser)
    kNone,           // nowhere: they are the modifier keys held (the Linux console's key codes)
};

// The three locks' bits of the shift-state byte.
const uint8_t kLockBits = kScrollLockBit | kNumLockBit | kCapsLockBit;

// The PC keyboard between events, as the BIOS keeps it at 0040:0017: the sides of Shift,
// Ctrl and Alt held, and the three locks. One per key source; zero-initialised it is a
// source that reports the modifiers with each event and the locks only once seen reporting
// them (the browser), every key up and every lock off.
struct KeyboardState {
    uint8_t reports;  // a ModifierReports
    uint8_t sides_held;      // one bit for each side of Shift, Ctrl and Alt down
    uint8_t locks;           // kScrollLockBit, kNumLockBit and kCapsLockBit of those on
    uint8_t lock_keys_down;  // the same bits for the lock keys down (repeats do not toggle)
    // The same bits for the locks the source reports: those it has reported on, or all of
    // them from the start where its events report every lock (a terminal's protocols).
    uint8_t locks_reported;
};

// A BIOS key that an event gives.
struct BiosKey {
    bool is_key;         // false: the event gives no key word (release, modifier, no key)
    uint16_t word;       // int 16h AH=00h key word
    uint8_t shift_byte;  // the shift-state byte while the key is read
};

// What one event gives.
struct KeyEventResult {
    BiosKey key;         // a modifier or lock key's own event: no key, shift byte 0
    bool locks_changed;  // a lock went on or off: a host that shows the locks follows
};

// Applies one event to the keyboard and returns the key it gives.
// - Sides: a modifier key's own event holds or releases its side (its own bit in the event
//   differs between sources and is not read). Where the source reports the modifiers, every
//   other event settles them: a modifier it lacks is held on neither side, whatever release
//   went missing; Shift it has with no side held counts as left Shift.
// - Locks: a lock key's press (not its held key's repeats) toggles its lock; once the source
//   has reported a lock on, that lock is what the other events report.
KeyEventResult apply_key_event(KeyboardState& state, const KeyEvent& event);

// Every key counts as released (the source lost the keyboard and missed the releases); the
// locks stay as they are.
void release_all_keys(KeyboardState& state);
