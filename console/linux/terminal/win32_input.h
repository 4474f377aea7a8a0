// Windows Terminal's own key events (win32-input-mode, DEC private mode 9001): once set, every
// key press and release arrives as `CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _`, the Windows console's
// key record in decimal fields. Read by place: the PC scan code Sc (with the enhanced-key flag
// of Cs naming the enhanced keyboard's own keys), and Cs for Shift, Ctrl, Alt and the three
// locks. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/win32_key_record.h"

// The key event of one sequence's parameter bytes `p[0..n)` (between `ESC [` and `_`): up to
// six decimal fields separated by ';', a missing one 0 (the repeat count 1), made the key
// record they are and read as the Windows console's (console/win32_key_record). Fields with
// any other byte, more than six, or values out of range (Kd other than 0 or 1, Vk or Sc past
// 0xFFFF, a number past 0xFFFFFFFF) give no event.
Win32Key decode_win32_key(const uint8_t* p, size_t n);
