// The keyboard layouts' character-to-key tables, generated at build time from xkb-data by
// tools/make_layout_tables (layout_tables.cpp in the build directory).
#pragma once

#include <stddef.h>
#include <stdint.h>

// One character of a layout: the key that types it (a PC scan code of the main block, 86
// for the extra key of ISO keyboards) and the level it is on: 0 plain, 1 with Shift, 2 with
// AltGr, 3 with AltGr and Shift.
struct LayoutCharacter {
    uint16_t character;  // Unicode, 0x20-0xFFFF
    uint8_t key;
    uint8_t level;
};

// A layout by its xkb name, "de" or "fr(bepo)": its characters are
// kLayoutCharacters[first, first + count), plain characters first. A count of 0: the layout
// types the characters of the main block where "us" does.
struct LayoutName {
    const char* name;
    uint32_t first;
    uint16_t count;
};

extern const LayoutCharacter kLayoutCharacters[];
// Sorted by name (byte order).
extern const LayoutName kLayoutNames[];
extern const size_t kLayoutNameCount;
