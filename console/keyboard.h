// Keyboard input as bare PC scan codes plus the modifier state.
#pragma once

#include <stdint.h>

// ShiftMask bits (shift-state byte & 0x7F); lock states count as modifiers.
const uint16_t kRightShiftBit = 0x01;
const uint16_t kLeftShiftBit = 0x02;
const uint16_t kCtrlBit = 0x04;
const uint16_t kAltBit = 0x08;
const uint16_t kScrollLockBit = 0x10;
const uint16_t kNumLockBit = 0x20;
const uint16_t kCapsLockBit = 0x40;

// Waits for a key, removes it and returns its scan code (0-255).
uint16_t read_scan_code();
// Discards every key already waiting, then waits for a new one and returns its scan code.
uint16_t wait_key();
// The modifiers held and locks on as a ShiftMask (Insert state dropped): with the key just
// read (console/pc.h's pc_shift_byte).
uint16_t read_shift_mask();
