// What the terminal and the virtual console share, whichever of them reads the keys: the
// session open or closed, the screen the PC wants shown, the PC keyboard's state, and the input
// bytes read and not decoded yet (the key words they give go to the emulated PC's type-ahead
// buffer, console/hosted_pc). Each keyboard keeps the rest of its state itself
// (terminal/terminal_state.h, vt/virtual_console.cpp); the signal handlers' part lives in
// signals.h, in plain memory of its own.
#pragma once

#include <stdint.h>
#include <time.h>

#include <vector>

#include "console/linux/screen_render.h"
#include "console/pc_keyboard.h"

struct SessionState {
    bool open;
    uint8_t wanted[kScreenBytes];  // the last screen copied to the display
    bool has_wanted;
    int cursor_row;              // 0-24
    int cursor_column;           // 0-79
    bool too_small;              // the window is smaller than 80x25: a notice instead
    bool aborting;               // Esc while too small, or input gone: Esc from now on
    std::vector<uint8_t> input;  // bytes read and not decoded yet
    timespec input_time;         // when the last input bytes arrived
    KeyboardState keyboard;      // what the keyboard's key events have built
    bool bell_armed;             // the next speaker-on rings the bell
};

extern SessionState session_state;
