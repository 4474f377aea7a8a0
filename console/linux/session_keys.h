// The session's keys: the one loop from the pending input to the emulated PC's type-ahead
// buffer, whichever keyboard reads standard input. Each keyboard (terminal/, vt/) gives a
// pure decoder from its bytes to key events (and answers of its own) and a few operations
// around it; the loop runs them in order:
//   1. the input complete? What has come is decoded as far as it goes; once the Esc delay has
//      passed since the last bytes came, what is left is taken as complete, unless the
//      keyboard holds it back (the start of an answer still on its way);
//   2. decode: key events and answers, in order; answers go back to the keyboard;
//   3. the events a key stands for, where the keyboard knows the modifiers better than its
//      bytes (a virtual console read as characters);
//   4. apply_key_event on the session's PC keyboard (the locks shown where the keyboard
//      shows them);
//   5. the window too small: no key typed ahead, and Esc (whatever the locks) ends the run;
//   6. typed ahead into hosted_type_ahead.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include <vector>

#include "console/linux/input_wait.h"
#include "console/pc_keyboard.h"

// What a keyboard's decoder makes of its bytes: a key event, or (without one) an answer that
// only that keyboard reads (the terminal's answers to its keyboard query).
struct KeyboardInput {
    bool has_event;
    KeyEvent event;
    uint8_t answer;  // without an event: the keyboard's own answer code
};

// Most events one decoded key stands for (SessionKeyboard::events_of).
constexpr int kMostEventsPerKey = 3;

// A keyboard the session reads standard input with, the same few operations whichever it is.
// Null operations are those a keyboard does not need.
struct SessionKeyboard {
    // Takes standard input as this keyboard, the session open and raw (`found_modes`: the
    // terminal modes to give back); false, with nothing changed, where it cannot.
    bool (*start)(const termios& found_modes);
    // Decodes `bytes` from the start as far as they go (`complete`: see step 1), appending to
    // `out`; returns the bytes used. Pure: no I/O.
    size_t (*decode)(const uint8_t* bytes, size_t length, bool complete,
                     std::vector<KeyboardInput>& out);
    // True where the pending input is the start of something still on its way.
    bool (*holds_back)(const uint8_t* bytes, size_t length);
    // An answer the decoder gave.
    void (*take_answer)(uint8_t answer);
    // The events (at most kMostEventsPerKey) that a decoded key event stands for, into
    // `events`; returns their count.
    int (*events_of)(const KeyEvent& decoded, KeyEvent* events);
    // The locks went on or off: shown where the keyboard shows them (its LEDs).
    void (*show_locks)(uint8_t locks);
    // After each round of keys: the keyboard's own timers (its query given up).
    void (*after_keys)();
    // How long a wait for input may last, in milliseconds (-1: no limit).
    int (*wait_limit_ms)();
    // The reader's bound on the pending input, for this keyboard's sequences.
    NoiseLength noise_length;
    // True while answers are still to come that must not be left for the shell at the close.
    bool (*awaiting_answers)();
    // At the close, after the restore bytes are written.
    void (*after_restore)();
};

// Runs the loop over the session's pending input with `keyboard`.
void type_pending_keys(const SessionKeyboard& keyboard);

// Steps 5 and 6 for one key (nothing where `key` is no key).
void type_session_key(const BiosKey& key);
