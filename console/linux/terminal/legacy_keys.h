// The keys of the legacy final forms that xterm-like terminals, tmux and the Linux console send
// for keys that type no character: `CSI number ~`, the letter finals of CSI and SS3, and the
// application keypad's SS3 finals. Pure functions, no I/O; kKeyNone for a form no PC key sends.
#pragma once

#include <stdint.h>

// Keys of the `CSI number ~` form.
uint8_t tilde_key(uint32_t number);

// Keys of a letter final byte, in CSI (`CSI 1;m A`) and SS3 (`ESC O A`) forms alike.
uint8_t letter_final_key(uint8_t final);

// Keys of the application keypad (`ESC O final`), DECKPAM.
uint8_t keypad_final_key(uint8_t final);
