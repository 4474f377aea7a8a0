// The settings editor: its screen and its key loop over the one EditorState.
#pragma once

#include <stdint.h>

#include "editor/editor_state.h"
#include "target/settings_block.h"

// How the editor ended.
enum EditorOutcome {
    kEditorAbort,  // Esc: nothing is to be written
    kEditorWrite,  // F10 with an accepted hot key: the edited settings are to be written
};

// Detects the display, builds and shows the first screen, and puts the cursor on the New
// Hot Key row (row 7, column 15).
void draw_editor();
// Moves the cursor to an item's value column, on the item's row.
void move_cursor_to(int item);
// Puts an item's colour value ("%d ") into the screen buffer at its value column. Does not
// show the screen.
void put_value(int item, uint16_t attrword);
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
// What hot_key_refusal returns for a hot key that Quillmar can take.
const int kHotKeyAccepted = -1;
// kHotKeyAccepted, or the index 0-8 of the refusal (RefusalMessages) for a key without a
// modifier or one that Quillmar keeps for itself. Draws nothing.
int hot_key_refusal(const HotKey& key);
// Shows a refusal bright on row 15 with the signal, waits for any key, then erases it.
void show_refusal_until_key(int index);
