// Terminal input bytes to key events: the kitty keyboard protocol's forms, Windows Terminal's
// key records and the legacy forms of xterm-like terminals, tmux and the Linux console. Pure
// functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/key_event.h"
#include "console/linux/control_sequences.h"
#include "console/linux/terminal/keyboard_layout.h"

struct DecodedInput {
    // Bytes used, from the start. 0: the bytes begin a sequence that is not complete yet.
    size_t length;
    // False for bytes that are no key: terminal replies, keys the decoder does not know.
    bool has_event;
    KeyEvent event;
};

// Decodes the first key (or other sequence) of `bytes`, `length` >= 1. With `complete`
// false, a prefix that more bytes could extend is left alone (length 0); with it true (no
// more bytes came within the Esc delay) the prefix is decoded as far as it goes: a lone
// ESC is the Esc key, ESC and a key is Alt with that key, ESC ESC is Alt+Esc (a third ESC
// starts the next key). Reads no byte past `length`; takes time linear in the bytes it
// looks at, and never more than one sequence's worth of them.
// Characters are the keys that type them on `layout`: its own characters at their places
// there, other ASCII characters at their US places; a kitty key event's base-layout key, where
// the terminal sends one, is the key's place whatever the layout.
DecodedInput decode_key(const uint8_t* bytes, size_t length, bool complete,
                        const KeyboardLayout& layout = kUsLayout);
