// The five-byte settings block behind the marker "resident start" in the resident
// program's executable, and the editing state it decodes into.
//
// Works on bytes only: the image is the whole file, `length` its size in bytes.
#pragma once

#include <stdint.h>

// A hot key: PC scan code (BIOS key word high byte; the file keeps its low byte) and
// ShiftMask (shift-state byte & 0x7F: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl,
// 0x08 Alt, 0x10 Scroll Lock, 0x20 Num Lock, 0x40 Caps Lock).
struct HotKey {
    uint16_t scan;
    uint16_t mask;
};

// Number of colour values: background/foreground of text, highlight and status.
constexpr int kColourCount = 6;

// The one editing state of the run.
// Invariant: text/highlight/status attribute words always match colour_values
// (high byte = background * 16 + foreground), recomputed after every colour change.
struct EditorState {
    int32_t settings_offset;               // offset of the first settings byte, or -1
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

// Marker: "resident start", 14 bytes; the file holds no terminating NUL.
extern const char kMarker[];
// Size of the settings block behind the marker.
constexpr int kSettingsBlockSize = 5;

// Byte offsets within the settings block.
constexpr int kTextAttributeOffset = 0;
constexpr int kHighlightAttributeOffset = 1;
constexpr int kStatusAttributeOffset = 2;
constexpr int kHotKeyScanOffset = 3;
constexpr int kHotKeyMaskOffset = 4;

// Offset just past the earliest complete occurrence of the bytes of the NUL-terminated
// `marker` (its NUL not included) in the image, or -1. A match must lie wholly inside
// the image.
int32_t find_marker(const uint8_t* image, uint16_t length, const char* marker);

// True when the whole settings block at `offset` lies inside an image of `length` bytes.
bool settings_block_fits(int32_t offset, uint16_t length);

// Decodes the block at `offset` into the old and new hot key and the six colour values.
// No value is validated or clamped. Pre: settings_block_fits(offset, image length).
void load_settings(const uint8_t* image, int32_t offset, EditorState* state);

// Encodes the three attribute words and the new hot key into the block at `offset`.
// Pre: settings_block_fits(offset, image length).
void store_settings(uint8_t* image, int32_t offset, const EditorState* state);
