// Looking keys up in the generated layout tables.
#include "console/linux/terminal/keyboard_layout.h"

#include <string.h>

// A linear search by exact name, where the first match wins; starting from kUsLayout leaves levels
// without rows null.
bool find_keyboard_layout(const char* name, KeyboardLayout& layout) {
    for (size_t i = 0; i < kLayoutNameCount; ++i) {
        if (strcmp(kLayoutNames[i].name, name) != 0) {
            continue;
        }
        layout = kUsLayout;
        for (size_t level = 0; level < kLayoutLevels; ++level) {
            const uint16_t row = kLayoutNames[i].rows[level];
            // A null level ends layout_key's scan, so the levels after it are never searched.
            layout.levels[level] = row == kNoLayoutRow ? nullptr : &kLayoutRows[row];
        }
        return true;
    }
    return false;
}

LayoutKey layout_key(const KeyboardLayout& layout, uint32_t character) {
    // Levels are searched in order, so a plain place beats Shift, which beats AltGr; character 0
    // never matches.
    for (size_t level = 0; level < kLayoutLevels && layout.levels[level] != nullptr; ++level) {
        for (size_t i = 0; i < kLayoutRowLength; ++i) {
            if (layout.levels[level]->characters[i] == character && character != 0) {
                return LayoutKey{kLayoutRowKeys[i], uint8_t(level)};
            }
        }
    }
    return LayoutKey{0, 0};
}
