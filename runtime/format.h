// Small formatted output that works freestanding: %s, %d, %ld (both 32-bit), %lld
// (64-bit), %%; and the few text helpers every build shares.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Formats into `buffer` of `capacity` bytes (at least 1), always NUL-terminated, cutting
// the text short if needed. Returns the length of the text written, without the NUL.
// %d and %ld take an int32_t, %lld an int64_t.
int format_text(char* buffer, int capacity, const char* format, ...);
int format_text_list(char* buffer, int capacity, const char* format, va_list args);

// Length of a NUL-terminated text.
int text_length(const char* text);

// True when the `length` characters of `text` (none for a negative length) are the
// NUL-terminated `name`, ASCII letters in any case; every other character only as itself.
bool same_text_any_case(const char* text, int length, const char* name);
