// The Linux console's own shift and lock bits as shift-state bytes, and back: pure
// conversions for the virtual console's keyboard (vt/).
#pragma once

#include <linux/kd.h>
#include <stdint.h>

// KDGKBLED's flags: the three lock flags in bits 0-2 (LED_SCR, LED_NUM, LED_CAP), and the
// console's default lock states in bits 4-6, the same flags shifted left by 4.
constexpr int kLedLockFlags = LED_SCR | LED_NUM | LED_CAP;
constexpr int kLedDefaultFlags = kLedLockFlags << 4;

// The console's lock flags (KDGKBLED/KDSKBLED, low three bits: 1 Scroll, 2 Num, 4 Caps) as
// shift-byte lock bits, and back.
uint8_t locks_from_led_flags(int led_flags);
int led_flags_from_locks(uint8_t locks);

// The shift-state byte from the Linux console's own state, for a console read as characters: the
// kernel's shift state (TIOCLINUX subcode 6: bit 0 Shift, 2 Ctrl, 3 Alt, 4 left Shift, 5 right
// Shift, 6-7 the Ctrl sides, 1 AltGr) and its keyboard LED flags (KDGKBLED: 1 Scroll, 2 Num, 4
// Caps).
uint8_t kernel_shift_byte(int kernel_shift_state, int led_flags);

// The shift-state byte of a key read on the Linux console: the console's Shift sides and
// locks, with Ctrl and Alt also taken from the bytes (`decoded`, as apply_key_event made it)
// and the bytes' Shift kept where the console shows none.
uint8_t combine_console_shift_byte(uint8_t decoded, uint8_t console);
