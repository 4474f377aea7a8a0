// The editor's one state for the run: the current item, the old and new hot key, the six
// colour values and the attribute words the sample panel shows. Filled from the settings
// block the file holds, and turned back into the block to write.
#pragma once

#include <stdint.h>

#include "target/settings_block.h"

// Number of colour values: background/foreground of text, highlight and status.
const int kColourCount = 6;

// Invariant: text/highlight/status attribute words always match colour_values
// (high byte = background * 16 + foreground), recomputed after every colour change.
struct EditorState {
    uint16_t current_item;                 // 1-7: the New Hot Key row or a colour row
    HotKey old_key;                        // as found in the file; shown, never written
    HotKey new_key;                        // starts as old_key, replaced by each captured key
    uint16_t colour_values[kColourCount];  // 0-15 each, for item rows 2-7 in order:
                                           // text bg, text fg, highlight bg, highlight fg,
                                           // status bg, status fg
    uint16_t text_attrword;                // AttrWords: attribute in the high byte, low byte 0
    uint16_t highlight_attrword;
    uint16_t status_attrword;
};

// The one EditorState of the run: filled before draw_editor, changed by the key loop.
extern EditorState editor_state;

// Inline: each of these has one caller in the program, and in the DOS build a call of its
// own would cost more bytes than the body.

// Takes the old and new hot key from the file's and the six colour values from the nibbles
// of its three attributes (high nibble background). The attribute words are left to
// update_samples, which draw_editor runs.
inline void fill_editor_state(EditorState* state, const SettingsBlock& settings) {
    state->old_key = settings.hot_key;
    state->new_key = settings.hot_key;
    for (int pair = 0; pair < kColourPairCount; ++pair) {
        state->colour_values[2 * pair] = settings.attributes[pair] >> 4;
        state->colour_values[2 * pair + 1] = settings.attributes[pair] & 0x0F;
    }
}

// The AttrWord of colour pair `pair` (ColourPair): its background value in bits 12-15, its
// foreground value in bits 8-11.
inline uint16_t pair_attrword(const EditorState& state, int pair) {
    return uint16_t((state.colour_values[2 * pair] << 12) |
                    (state.colour_values[2 * pair + 1] << 8));
}

// Recomputes the three attribute words from the six colour values, keeping the invariant.
inline void update_attrwords(EditorState* state) {
    state->text_attrword = pair_attrword(*state, kTextColours);
    state->highlight_attrword = pair_attrword(*state, kHighlightColours);
    state->status_attrword = pair_attrword(*state, kStatusColours);
}

// The block to write: the high bytes of the three attribute words and the new hot key.
inline SettingsBlock edited_settings(const EditorState& state) {
    SettingsBlock settings;
    settings.attributes[kTextColours] = uint8_t(state.text_attrword >> 8);
    settings.attributes[kHighlightColours] = uint8_t(state.highlight_attrword >> 8);
    settings.attributes[kStatusColours] = uint8_t(state.status_attrword >> 8);
    settings.hot_key = state.new_key;
    return settings;
}
