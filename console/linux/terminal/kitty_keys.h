// The kitty keyboard protocol's key codes to places: its functional keys (57358 up), the
// control keys it names by their bytes, characters through the layout, and the base-layout key
// that flag 4 (report alternate keys) adds. xterm's modifyOtherKeys sends the same character
// codes. Pure functions, no I/O.
#pragma once

#include <stdint.h>

#include "console/linux/terminal/character_keys.h"

// The key of a kitty (or xterm formatOtherKeys / modifyOtherKeys) key code, a character
// typed on `layout` or a functional key, with Shift added for an upper-case letter or a
// shifted character.
CharacterKey code_key(uint32_t code, const KeyboardLayout& layout);

// The key of a kitty key event `CSI code : shifted : base ; ... u`: its base-layout key, the
// key's place named by the US layout, where the terminal sends one (`base` not 0), which wins
// over the key code, which follows the user's layout.
CharacterKey kitty_key(uint32_t code, uint32_t base, const KeyboardLayout& layout);
