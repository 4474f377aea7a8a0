// The Windows console around the editor: a screen buffer of the program's own made active
// (the user's screen and scrollback stay untouched in theirs), the input mode that makes every
// key a key record (Ctrl+C among them), and everything put back as it was on every way out:
// the editor's end, Ctrl+Break, the window closed, a crash.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "console/pc_keyboard.h"

struct ConsoleSession {
    bool open;
    volatile LONG aborting;  // Ctrl+Break, the window closing, Esc in a window too small
    HANDLE input;
    HANDLE user_screen;  // the screen buffer that was active
    HANDLE screen;       // the program's own
    DWORD user_input_mode;
    KeyboardState keyboard;
    bool too_small;  // the window is smaller than 80x25: only the notice is shown
};

extern ConsoleSession console_session;

// Takes the console; 0 when ready, or a one-line reason and nothing changed.
const char* open_windows_console();
// Puts the console back; safe to call more than once, and from the control handler's thread.
void close_windows_console();
