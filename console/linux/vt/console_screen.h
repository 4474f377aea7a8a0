// The virtual console's screen as it was before qmk, put back on leaving: the console has no
// alternate screen. The contents come from the console's screen memory (/dev/vcsaN for
// /dev/ttyN), which only a user with the right to read it can use.
#pragma once

// Reads the screen memory (characters, attributes and cursor) of the console on `fd`.
// Returns false, keeping nothing, where it cannot be read.
bool keep_console_screen(int fd);

// Writes the kept contents and cursor back. Nothing when none were kept. Async-signal-safe.
void put_back_console_screen();
