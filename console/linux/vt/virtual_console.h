// The Linux virtual console's keyboard taken over as key codes (K_MEDIUMRAW), its lock flags
// kept as the PC's locks, and all of it given back. One console per run: the state is kept in
// plain memory that the signal handlers can use.
#pragma once

#include <stdint.h>
#include <termios.h>

// True where `fd` is a virtual console (its keyboard mode can be read); false on a serial
// line or a pseudo-terminal.
bool is_virtual_console(int fd);

// Keeps the console's screen where it can be read, starts the guardian, then switches the
// keyboard of the console on `fd` to key codes.
// `found_modes` are the terminal modes to give back. Returns false, with nothing changed and
// no guardian left, where the console refuses key codes. On success `locks` gets the
// console's lock states as shift-byte bits.
bool take_console_keyboard(int fd, const termios& found_modes, uint8_t& locks);

// The console's lock flags (and with them its keyboard LEDs) set to `locks`, shift-byte bits.
void set_console_locks(uint8_t locks);

// Gives the keyboard mode, terminal modes, lock flags and kept screen back; the guardian
// stays. Nothing when the keyboard is not taken. Async-signal-safe.
void give_back_console_keyboard();

// Takes the keyboard again after give_back_console_keyboard (a stop and continue).
// Async-signal-safe.
void retake_console_keyboard();

// Gives everything back for good and dismisses the guardian.
void release_console_keyboard();
