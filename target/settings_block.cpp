#include "target/settings_block.h"

const char kMarker[] = "resident start";

int32_t find_marker(const uint8_t* image, uint16_t length, const char* marker) {
    int marker_length = 0;
    while (marker[marker_length] != 0) {
        ++marker_length;
    }
    if (marker_length <= 0 || marker_length > length) {
        return -1;
    }
    const int32_t last_start = int32_t(length) - marker_length;
    for (int32_t start = 0; start <= last_start; ++start) {
        int matched = 0;
        while (matched < marker_length && image[start + matched] == uint8_t(marker[matched])) {
            ++matched;
        }
        if (matched == marker_length) {
            return start + marker_length;
        }
    }
    return -1;
}

bool settings_block_fits(int32_t offset, uint16_t length) {
    // Compared as length - offset so that no offset near INT32_MAX can overflow.
    return offset >= 0 && offset <= int32_t(length) &&
           int32_t(length) - offset >= kSettingsBlockSize;
}

void load_settings(const uint8_t* image, int32_t offset, EditorState* state) {
    const uint8_t* block = image + offset;
    state->old_key.scan = block[kHotKeyScanOffset];
    state->old_key.mask = block[kHotKeyMaskOffset];
    state->new_key = state->old_key;
    const int attribute_offsets[3] = {kTextAttributeOffset, kHighlightAttributeOffset,
                                      kStatusAttributeOffset};
    for (int i = 0; i < 3; ++i) {
        const uint8_t attribute = block[attribute_offsets[i]];
        state->colour_values[2 * i] = attribute >> 4;
        state->colour_values[2 * i + 1] = attribute & 0x0F;
    }
}

void store_settings(uint8_t* image, int32_t offset, const EditorState* state) {
    uint8_t* block = image + offset;
    block[kTextAttributeOffset] = uint8_t(state->text_attrword >> 8);
    block[kHighlightAttributeOffset] = uint8_t(state->highlight_attrword >> 8);
    block[kStatusAttributeOffset] = uint8_t(state->status_attrword >> 8);
    block[kHotKeyScanOffset] = uint8_t(state->new_key.scan & 0xFF);
    block[kHotKeyMaskOffset] = uint8_t(state->new_key.mask & 0xFF);
}
