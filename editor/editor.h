// The settings editor: its screen and its key loop over the one EditorState.
#pragma once

#include <stdint.h>

#include "target/settings_block.h"

// The one EditorState of the run, filled by load_settings before draw_editor.
extern EditorState TheEditor;

// How the editor ended; the values are the scan codes of the keys that end it.
enum EditorOutcome : uint16_t {
    kAbort = 1,   // Esc
    kWrite = 68,  // F10, with an accepted hot key
};

// Detects the display, builds and shows the first screen, and puts the cursor on the New
// Hot Key row (row 7, column 15).
void draw_editor();
// Draws an item's colour value ("%d ") at its value column. Does not show the screen.
void show_value(int item, uint16_t attrword);
// Recomputes the three attribute words from the colour values and redraws the sample
// panel. Does not show the screen.
void update_samples();
// Blanks an item's row from its value column through column 77 (normal attribute), then
// draws the shift names of `mask` and `keyname` back to back in `attrword`, and shows
// the screen.
void show_hot_key(int item, uint16_t mask, uint16_t attrword, const char* keyname);

// Reads keys until Esc (Abort) or an accepted F10 (Write).
EditorOutcome run_editor();
// The item above / below (wrapping 1 <-> 7), with the cursor moved to its value column.
int select_previous(int item);
int select_next(int item);
// Steps or toggles a colour value by the key's scan code, or beeps.
void change_colour(int item, uint16_t scan);
// -1 when the new hot key is accepted; otherwise the refusal index 0-8, already shown.
int check_hot_key();
// Shows a refusal bright on row 15 with the signal, waits for any key, then erases it.
void show_refusal(int index);
