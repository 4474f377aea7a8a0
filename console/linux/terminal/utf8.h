// Well-formed UTF-8 (the Unicode standard's table of byte sequences): one character read off
// the start of a terminal's bytes. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Utf8Character {
    // Bytes the character takes, 2 to 4; 1 for a byte dropped alone (one that cannot start a
    // character, or a start cut short by a byte that cannot continue it, or by the end of
    // `complete` input); 0 for a start that more bytes could finish.
    size_t length;
    bool valid;          // false: the `length` bytes are no character
    uint32_t character;  // the code point, where valid
};

// The character of two to four bytes at the start of `bytes` (`length` >= 1, the first byte
// 0x80 or more). Reads no byte past `length` and no more than the character's.
Utf8Character read_utf8(const uint8_t* bytes, size_t length, bool complete);
