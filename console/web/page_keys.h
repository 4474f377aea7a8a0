// The page's keys as the BIOS keyboard: the key events web/keyboard.js makes of the browser's
// KeyboardEvents, turned into int 16h key words and the shift byte by the PC keyboard model.
#pragma once

#include <stdint.h>

// A key event as the page hands it over (web/keyboard.js packKeyEvent): KeyEvent's fields
// packed into one non-negative int, each field's lowest bit at its shift.
constexpr int kPackedKeyShift = 0;
constexpr int kPackedModifiersShift = 8;
constexpr int kPackedActionShift = 16;
constexpr int kPackedFieldMask = 0xFF;
// The page's words in place of a key event: none waiting, and the keyboard lost (a blur):
// every key counts as released.
constexpr int kNoKeyEvent = -1;
constexpr int kLostKeyboard = -2;

// True when a key word is waiting (events that give none, such as a Shift key's own, are
// used up on the way).
bool page_key_waiting();
// Waits (the page keeps running) for a key that gives a key word, removes it and returns
// the word; its shift byte is then page_shift_byte's.
uint16_t page_read_key();
// The shift-state byte as of the key last read.
uint8_t page_shift_byte();
