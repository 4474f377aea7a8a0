// Looking keys up in the generated layout tables.
#include "console/linux/terminal/keyboard_layout.h"

#include <string.h>

bool find_keyboard_layout(const char* name, KeyboardLayout& layout) {
    for (size_t i = 0; i < kLayoutNameCount; ++i) {
        if (strcmp(kLayoutNames[i].name, name) == 0) {
            layout =
                KeyboardLayout{kLayoutCharacters + kLayoutNames[i].first, kLayoutNames[i].count};
            return true;
        }
    }
    return false;
}

LayoutKey layout_key(const KeyboardLayout& layout, uint32_t character) {
    for (uint16_t i = 0; i < layout.count; ++i) {
        if (layout.characters[i].character == character) {
            return LayoutKey{layout.characters[i].key, layout.characters[i].level};
        }
    }
    return LayoutKey{0, 0};
}
