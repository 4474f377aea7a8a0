// The terminal window's size: an 80x25 screen needs at least that; a smaller window shows a
// short notice instead and takes no keys but Esc, and a window large enough again gets the
// screen redrawn in full.
#pragma once

#include "console/pc_keyboard.h"

bool window_is_large_enough();

// The notice shown instead of the screen while the window is too small.
void show_too_small_notice();

// After a window change (signals.h's window_changed): the notice when too small, a full
// redraw once large enough.
void handle_window_change();

// A key typed in the session (nothing where `key` is no key): typed ahead, or while the window
// is too small dropped, where an unmodified Esc ends the run instead.
void type_session_key(const BiosKey& key);
