// Code page 437 on a terminal: the PC's glyphs (console/cp437.h) in UTF-8.
#pragma once

#include <string>

#include "console/cp437.h"

// Appends the UTF-8 form of a code point below 0x10000.
void append_utf8(std::string& out, char16_t code_point);
