// The Linux console's own shift and lock bits as the PC keyboard's, and back: pure
// conversions for the virtual console's keyboard (vt/).
#pragma once

#include <linux/kd.h>
#include <stdint.h>

#include "console/key_event.h"

// KDGKBLED's flags: the three lock flags in bits 0-2 (LED_SCR, LED_NUM, LED_CAP), and the
// console's default lock states in bits 4-6, the same flags shifted left by 4.
constexpr int kLedLockFlags = LED_SCR | LED_NUM | LED_CAP;
constexpr int kLedDefaultFlags = kLedLockFlags << 4;

// The console's lock flags (KDGKBLED/KDSKBLED, low three bits: 1 Scroll, 2 Num, 4 Caps) as
// shift-byte lock bits, and back.
uint8_t locks_from_led_flags(int led_flags);
int led_flags_from_locks(uint8_t locks);

// The events that a key read on the Linux console as characters stands for, into `events`
// (kConsoleStateEvents of them; a release stands for itself alone, 1), given the console's own
// state with it: the kernel's shift state (TIOCLINUX subcode 6: bit 0 Shift, 2 Ctrl, 3 Alt,
// 4 left Shift, 5 right Shift, 6-7 the Ctrl sides, 1 AltGr) and its keyboard LED flags
// (KDGKBLED: 1 Scroll, 2 Num, 4 Caps). First each Shift key pressed or released as the
// console holds it, then `decoded` with the console's Shift, Ctrl and Alt added to those its
// bytes gave and the console's locks in place of any the bytes gave. Returns the count.
constexpr int kConsoleStateEvents = 3;
int console_state_events(const KeyEvent& decoded, int kernel_shift_state, int led_flags,
                         KeyEvent* events);
