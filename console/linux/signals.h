// The signals of the session (terminal or virtual console): a request to end (and a crash)
// puts the terminal back before the default action; a stop from outside gives the terminal
// back while stopped and takes it over again on continuing; a window change wakes the input
// wait. What the handlers write is prepared beforehand in plain memory (arm_terminal_restore),
// with the keyboard's own hand-back (set_keyboard_hand_back).
#pragma once

#include <signal.h>
#include <stddef.h>
#include <termios.h>

// Set by the window-change handler (and after a continue): the window may have a new size.
extern volatile sig_atomic_t window_changed;
// Set after a continue: while stopped the keyboard was the shell's, and the releases of the
// keys held at the stop went there.
extern volatile sig_atomic_t keyboard_lost;

// The terminal's modes as found, and the raw ones of the session.
void keep_terminal_modes(const termios& found, const termios& raw);

// Makes `restore` (undoes the session's modes) and `enter` (sets them again after a stop)
// the bytes the handlers write, each at most 127 bytes; from now on a handler puts the
// terminal back.
void arm_terminal_restore(const char* restore, size_t restore_length, const char* enter,
                          size_t enter_length);
// From now on no handler puts the terminal back.
void disarm_terminal_restore();

// The restore bytes written now, and the found modes set now (the session's close, which
// gives the console's keyboard back in its own order).
void write_restore_bytes();
void set_found_modes();

// What a keyboard taken over beyond the terminal's modes (a virtual console's) needs done by
// the handlers, each async-signal-safe and nothing where the keyboard is not taken:
// `give_back` before the found modes are set, `take_again` after a continue, `release` for
// good before the process ends.
struct KeyboardHandBack {
    void (*give_back)();
    void (*take_again)();
    void (*release)();
};
// Makes `hand_back` part of every way out from now on (before the handlers are installed).
void set_keyboard_hand_back(const KeyboardHandBack& hand_back);

// Puts the terminal back now: the restore bytes, the keyboard's hand-back, the found modes.
// Async-signal-safe.
void restore_terminal_now();

void install_signal_handlers();
void remove_signal_handlers();
