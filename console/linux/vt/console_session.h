// The virtual console as the session's keyboard: its keyboard taken as key codes when the
// session opens, the key codes decoded into key events (console_keyboard) and the locks shown
// on the console's LEDs, and the keyboard given back on every way out.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include <vector>

#include "console/linux/session_keys.h"

// Takes the keyboard of the virtual console on standard input, the session open and raw
// (`found_modes`: the terminal modes to give back). Returns false, with nothing changed,
// where standard input is no virtual console or it refuses key codes.
bool start_console_keyboard(const termios& found_modes);

// The key codes of `bytes` as key events, as far as they go (SessionKeyboard::decode; with
// `complete` an unfinished one is given up). Pure: no I/O.
size_t decode_console_keys(const uint8_t* bytes, size_t length, bool complete,
                           std::vector<KeyboardInput>& out);

// Gives the keyboard back for good (after the restore bytes are written).
void end_console_keyboard();
