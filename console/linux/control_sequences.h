// The bytes of the control sequences qmk sends to a terminal or the Linux console, and the byte
// that starts every escape sequence, in one place for both keyboards, the screen and the ends.
#pragma once

#include <stdint.h>

// The byte that starts escape sequences, and the Esc key's.
constexpr uint8_t kEscape = 0x1B;
