// A Windows console key record (the KEY_EVENT_RECORD that ReadConsoleInput gives, and that
// Windows Terminal's win32-input-mode sends in decimal) as the key event at its place: the PC
// scan code, with the enhanced-key flag naming the enhanced keyboard's own keys, and the
// control-key state for Shift, Ctrl, Alt (AltGr by console/alt_gr's rule) and the three
// locks. The character and the repeat count are not read: the key is its place, and a held
// key's repeats arrive as records of their own. A pure function, no I/O.
#pragma once

#include <stdint.h>

#include "console/key_event.h"

// The fields of one key record that the key event is made of.
struct Win32KeyRecord {
    uint16_t virtual_key;        // wVirtualKeyCode: read only to tell Pause from Num Lock
    uint16_t scan_code;          // wVirtualScanCode
    uint32_t control_key_state;  // dwControlKeyState
    bool key_down;               // bKeyDown
};

struct Win32Key {
    bool has_event;  // false: a key the PC lacks
    KeyEvent event;
};

// The key event of `record`: pressed while down (a repeat is a press again), released after.
Win32Key win32_key_event(const Win32KeyRecord& record);
