// The terminal window's size: an 80x25 screen needs at least that; a smaller window shows a
// short notice instead (and takes no keys but Esc: session_keys), and a window large enough
// again gets the screen redrawn in full.
#pragma once

bool window_is_large_enough();

// The notice shown instead of the screen while the window is too small.
void show_too_small_notice();

// After a window change (signals.h's window_changed): the notice when too small, a full
// redraw once large enough.
void handle_window_change();
