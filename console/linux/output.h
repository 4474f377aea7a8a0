// What the session writes to the terminal: the PC screen (only the cells that changed),
// the cursor and the bell.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "console/linux/terminal_colours.h"

// Writes all of `bytes` to standard output, waiting where it is full; gives up on an error.
// Async-signal-safe.
void write_terminal(const char* bytes, size_t length);
void write_text(const std::string& text);

// The colours the screen is drawn with from now on (ColourDepth::k16 until set).
void set_colour_depth(ColourDepth depth);
// The next drawing repaints everything: what the terminal shows is no longer known.
void forget_shown_screen();

// Brings the terminal to the last screen copied to the display (nothing while the window is
// too small, or the run is ending).
void draw_wanted_screen();
// Moves the terminal's cursor to where the PC's is.
void draw_cursor();
// The speaker turned on: the bell rings, once until the next key is read.
void ring_bell();
