// The five-byte settings block behind the marker "resident start" in the resident
// program's executable: finding it, and decoding and encoding its value.
//
// Works on bytes only and depends on nothing: the image is the whole file, `length` its
// size in bytes.
#pragma once

#include <stdint.h>

// A hot key: PC scan code (BIOS key word high byte; the file keeps its low byte) and
// ShiftMask (shift-state byte & 0x7F: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl,
// 0x08 Alt, 0x10 Scroll Lock, 0x20 Num Lock, 0x40 Caps Lock).
struct HotKey {
    uint16_t scan;
    uint16_t mask;
};

// The block's three colour pairs, in the order of their attributes in the block.
enum ColourPair { kTextColours, kHighlightColours, kStatusColours, kColourPairCount };

// What the five bytes mean. Each attribute is a CellAttribute: background colour in bits
// 4-7, foreground in bits 0-3. Decoded values are as found (hot key 0-255 each); only the
// low byte of each hot-key field is encoded.
struct SettingsBlock {
    uint8_t attributes[kColourPairCount];  // indexed by ColourPair
    HotKey hot_key;
};

// Marker: "resident start", 14 bytes; the file holds no terminating NUL.
extern const char kMarker[];
// Size of the settings block behind the marker.
const int kSettingsBlockSize = 5;

// Byte offsets within the settings block: the three attributes from offset 0 in
// ColourPair order, then the hot key.
const int kAttributesOffset = 0;
const int kHotKeyScanOffset = 3;
const int kHotKeyMaskOffset = 4;

// Offset just past the earliest complete occurrence of the bytes of the NUL-terminated
// `marker` (its NUL not included) in the image, or -1. A match must lie wholly inside
// the image.
int32_t find_marker(const uint8_t* image, uint16_t length, const char* marker);

// True when the whole settings block at `offset` lies inside an image of `length` bytes.
bool settings_block_fits(int32_t offset, uint16_t length);

// Decodes the block at `offset`. No value is validated or clamped.
// Pre: settings_block_fits(offset, image length).
SettingsBlock load_settings(const uint8_t* image, int32_t offset);

// Encodes `settings` into the block at `offset`; nothing else in the image changes.
// Pre: settings_block_fits(offset, image length).
void store_settings(uint8_t* image, int32_t offset, const SettingsBlock& settings);
