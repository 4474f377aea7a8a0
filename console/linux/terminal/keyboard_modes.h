// The terminal's keyboard modes: Windows Terminal's win32-input-mode, the kitty keyboard
// protocol's flags, or xterm's metaSendsEscape, modifyOtherKeys and application keypad; the bytes
// that set them, and the ones that undo them with the rest of the session's modes on every way out.
#pragma once

#include "console/linux/terminal/keyboard_query.h"

enum class KeyboardMode {
    kUnchanged,  // before the keyboard modes are set
    kKitty,      // kitty keyboard protocol flags pushed
    kLegacy,     // metaSendsEscape, modifyOtherKeys and the application keypad set
    kWin32,      // Windows Terminal's win32-input-mode set
};

// Makes the bytes that undo the session's modes, in order: the keyboard modes while still on
// the alternate screen, colours, cursor, then back to the main screen; and the bytes that set
// them again. Both handed to the signal handlers.
void prepare_mode_bytes(KeyboardMode mode);

// Takes the state of the keyboard query as the answers (or the time) left it: once decided,
// the decided protocol's modes are set, once.
void settle_keyboard_protocol(KeyboardQuery next);
