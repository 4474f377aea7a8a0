// The keys of the session, queued as BIOS key words: the pending input decoded (in the
// form the session reads it), applied to the keyboard state, and each key queued, dropped
// while the window is too small (where an unmodified Esc ends the run instead).
#pragma once

// Reads and decodes what has arrived, without waiting; after the Esc delay an unfinished
// sequence is decoded as far as it goes; the keyboard query is settled by its answers or
// its time.
void poll_keyboard();
