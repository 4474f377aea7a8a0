// The page's canvas as the PC's text screen: what console/web/pc.cpp hands over for the page
// (web/screen.js) to draw.
#pragma once

#include <stdint.h>

// Draws `count` bytes of PC text memory (character then attribute, cell after cell, from
// row 0, column 0) on the page's screen, at once.
void page_draw_screen(const uint8_t* bytes, uint16_t count);
// Moves the visible cursor to row 0-24, column 0-79.
void page_place_cursor(uint8_t row, uint8_t column);
