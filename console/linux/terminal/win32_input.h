// Windows Terminal's own key events (win32-input-mode, DEC private mode 9001): once set, every
// key press and release arrives as `CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _`, the Windows console's
// key record in decimal fields. Read by place: the PC scan code Sc (with the enhanced-key flag
// of Cs naming the enhanced keyboard's own keys), and Cs for Shift, Ctrl, Alt and the three
// locks. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/key_event.h"

struct Win32Key {
    bool has_event;  // false: a release of no known key, a key the PC lacks, broken fields
    KeyEvent event;
};

// The key event of one sequence's parameter bytes `p[0..n)` (between `ESC [` and `_`): up to
// six decimal fields separated by ';', a missing one 0 (the repeat count 1). Fields with any
// other byte, more than six, or values out of range (Kd other than 0 or 1, a number past
// 0xFFFFFFFF) give no event. AltGr, which Windows reports as left Ctrl with right Alt, is Alt
// alone, as the PC sees the right Alt key. The character (Uc) and the repeat count (Rc) are not
// used: the key is its place, and a held key's repeats arrive as records of their own.
Win32Key decode_win32_key(const uint8_t* p, size_t n);

// The key event of one key record as the console gives it (KEY_EVENT_RECORD's virtual-key
// code, scan code, control-key state and key-down flag), by the rules above: what
// decode_win32_key gives for the fields, and what the Windows build reads from
// ReadConsoleInputW.
Win32Key win32_record_key(uint32_t virtual_key, uint32_t scan_code, uint32_t control_state,
                          bool key_down);
