// The terminal output that brings the terminal from one 80x25 PC screen to the next.
#pragma once

#include <stdint.h>

#include <string>

#include "console/linux/terminal_colours.h"
#include "console/screen_buffer.h"

// Appends to `out` the update from `shown` (what the terminal shows now; null when unknown,
// which repaints everything after clearing the terminal) to `next`, both kScreenBytes long (PC text
// memory: character then attribute, 80 cells a row, 25 rows). Only cells that differ are sent. The
// cursor is hidden for the update and shown again at row 0-24, column 0-79 afterwards. Appends
// nothing when `shown` equals `next`.
void render_screen(const uint8_t* shown, const uint8_t* next, ColourDepth depth, int cursor_row,
                   int cursor_column, std::string& out);

// Appends a cursor move to row 0-24, column 0-79.
void append_cursor_move(std::string& out, int row, int column);
