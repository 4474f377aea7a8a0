// The BIOS's type-ahead buffer as the platforms without a BIOS keep it: the key words of keys
// typed and not read yet, oldest first, and the shift-state byte as of the last key read.
// Invariant: at most kTypeAheadRoom words wait; a key typed while that many wait is dropped,
// as the PC's BIOS drops it (its 16 words of room hold 15, one kept free).
#pragma once

#include <stdint.h>

#include "console/pc_keyboard.h"

const uint8_t kTypeAheadRoom = 15;

struct TypeAhead {
    uint16_t words[kTypeAheadRoom];
    uint8_t shift_bytes[kTypeAheadRoom];  // each word's shift byte while it was typed
    uint8_t first;                        // 0 to kTypeAheadRoom - 1: the oldest
    uint8_t count;                        // 0 to kTypeAheadRoom
    uint8_t shift_byte_read;              // of the last word taken
};

// Puts the key at the end; nothing where `key` is no key or the buffer is full. Returns
// whether it was put.
bool type_ahead_put(TypeAhead& buffer, const BiosKey& key);

// Drops the words waiting.
void type_ahead_drop(TypeAhead& buffer);

// True when a word waits.
bool type_ahead_waiting(const TypeAhead& buffer);

// Takes the oldest word, which must wait; its shift byte becomes shift_byte_read.
uint16_t type_ahead_take(TypeAhead& buffer);
