// Display detection, the copy of the ScreenBuffer to the display, and the cursor.
#pragma once

#include <stdint.h>

const uint16_t kMonochromeSegment = 0xB000;
const uint16_t kColourSegment = 0xB800;

// Set once by detect_display; read by show_screen.
struct DisplayInfo {
    uint16_t video_segment;  // 0xB000 monochrome, 0xB800 otherwise
    bool snow;               // a plain CGA: copy only during retrace, display off
};

// The one DisplayInfo of the run (for tests to inspect).
extern DisplayInfo display_info;

// Finds the adapter: equipment list first, then the EGA probe for colour adapters.
void detect_display();
// Copies all 4000 bytes of the ScreenBuffer to offset 0 of the video segment; on a plain
// CGA only after vertical retrace begins, with the display switched off around the copy.
void show_screen();
// Moves the hardware cursor of page 0 to row 0-24, column 0-79.
void set_cursor(int row, int column);
