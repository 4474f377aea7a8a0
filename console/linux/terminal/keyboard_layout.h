// The keyboard layout that a terminal's characters are mapped back through to the keys that
// typed them: a character-to-key table of the generated ones, looked up by the layout's xkb
// name. Pure functions, no I/O.
#pragma once

#include <stdint.h>

#include "console/linux/terminal/layout_tables.h"

// A layout's rows, one a level; none for the US layout, whose keys the decoder knows itself.
struct KeyboardLayout {
    const LayoutRow* levels[kLayoutLevels];  // all null: US
};
constexpr KeyboardLayout kUsLayout = {};

// The layout named `name` ("de", "fr(bepo)"; a layout the same as "us" on the main block
// gives kUsLayout); false where the tables hold no layout of that name.
bool find_keyboard_layout(const char* name, KeyboardLayout& layout);

// Levels of a LayoutCharacter.
constexpr uint8_t kLevelShift = 1;  // bit 0: Shift
constexpr uint8_t kLevelAltGr = 2;  // bit 1: AltGr, the right Alt key
struct LayoutKey {
    uint8_t key;    // scan code; 0 where the layout has no key for the character
    uint8_t level;  // 0-3, kLevel bits
};

// The key and level that type `character` (Unicode) on `layout`: the plain place where the
// character has one, else the first place with Shift, then with AltGr; key 0 where the
// layout does not type it (or is US).
LayoutKey layout_key(const KeyboardLayout& layout, uint32_t character);
