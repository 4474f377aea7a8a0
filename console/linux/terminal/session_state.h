// The one terminal session of the run: every field the terminal platform's rooms share, in
// one struct (the signal handlers' part lives in signals.h, in plain memory of its own).
#pragma once

#include <stdint.h>
#include <time.h>

#include <deque>
#include <vector>

#include "console/pc_keyboard.h"
#include "console/linux/terminal/keyboard_layout.h"
#include "console/linux/terminal/keyboard_query.h"
#include "console/linux/terminal/screen_render.h"
#include "console/linux/terminal/terminal_colours.h"
#include "console/linux/vt/console_keyboard.h"

struct QueuedKey {
    uint16_t word;  // int 16h AH=00h key word
    uint8_t shift_byte;
};

struct TerminalState {
    bool open;
    bool kitty;           // the kitty keyboard protocol is in use
    KeyboardQuery query;  // which keyboard protocol, as far as the answers have told
    timespec query_time;  // when the keyboard-protocol query was sent
    // A virtual console that refused key codes, read as characters: its modifiers and locks
    // come from the console's own state with each key.
    bool console_without_key_codes;
    bool key_codes;  // a virtual console read as key codes, keyboard state kept here
    ConsoleKeyboard console_keyboard;
    KeyboardLayout layout;  // what the terminal's characters are mapped back through
    ColourDepth depth;
    uint8_t wanted[kRenderBytes];  // the last screen copied to the display
    bool has_wanted;
    uint8_t shown[kRenderBytes];  // what the terminal shows now, when shown_valid
    bool shown_valid;
    int cursor_row;              // 0-24
    int cursor_column;           // 0-79
    bool too_small;              // the window is smaller than 80x25: a notice instead
    bool aborting;               // Esc while too small, or input gone: Esc from now on
    std::vector<uint8_t> input;  // bytes read and not decoded yet
    timespec input_time;         // when the last input bytes arrived
    std::deque<QueuedKey> keys;  // decoded key words, oldest first
    KeyboardState keyboard;
    uint8_t shift_byte;  // as at the last key read
    uint8_t port_61;     // last value written to the speaker port
    bool bell_armed;     // the next speaker-on rings the bell
    int wake_pipe[2];    // written by the signal handlers to end a wait
};

extern TerminalState terminal_state;
