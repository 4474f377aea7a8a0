// Characters to the keys that type them: a character's place on the user's layout or on the US
// PC keyboard, and the control bytes Ctrl gives. Pure functions, no I/O.
#pragma once

#include <stdint.h>

#include "console/linux/terminal/keyboard_layout.h"

// The key that types a character, and the modifiers (kMod bits) it needs there; kKeyNone
// where no PC key does.
struct CharacterKey {
    uint8_t key;
    uint8_t modifiers;
};

// The key of a character (Unicode) typed on `layout`: its place there, with Shift for the
// Shift levels and Alt for the AltGr ones (the PC BIOS counts the right Alt key as Alt);
// an ASCII character that the layout does not have, at its US place.
CharacterKey character_key(uint32_t c, const KeyboardLayout& layout);

// The key of a single byte below 0x80 other than ESC. The plain key wins where a control byte
// is also a Ctrl combination (0x09 Tab, 0x0D Enter, 0x7F Backspace); 0x08 is Ctrl+H. The
// bytes Ctrl gives with punctuation are at the US places of that punctuation.
CharacterKey byte_key(uint8_t c, const KeyboardLayout& layout);
