// The virtual console as the session's keyboard: its keyboard taken as key codes when the
// session opens, the key codes of the pending input decoded and applied to the session's PC
// keyboard (its locks shown on the console's LEDs) and its keys typed ahead, and the keyboard
// given back on every way out.
#pragma once

#include <termios.h>

// Takes the keyboard of the virtual console on standard input, the session open and raw
// (`found_modes`: the terminal modes to give back). Returns false, with nothing changed,
// where standard input is no virtual console or it refuses key codes.
bool start_console_keyboard(const termios& found_modes);

// Decodes the key codes that have arrived; after the Esc delay an unfinished one is given up.
void poll_console_keys();

// Gives the keyboard back for good (after the restore bytes are written).
void end_console_keyboard();
