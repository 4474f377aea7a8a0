// What the session writes to the terminal: the PC screen (only the cells that changed),
// the cursor and the bell.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// Writes all of `bytes` to standard output, waiting where it is full; gives up on an error.
// Async-signal-safe.
void write_terminal(const char* bytes, size_t length);
void write_text(const std::string& text);

// Brings the terminal to the last screen copied to the display (nothing while the window is
// too small, or the run is ending).
void draw_wanted_screen();
// Moves the terminal's cursor to where the PC's is.
void draw_cursor();
// The speaker port's bits as written: the bell rings once when the speaker turns on, then
// not again until the next key is read.
void sound_speaker(uint8_t port_value);
