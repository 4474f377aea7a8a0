// PC text attributes as terminal colours (SGR sequences).
#pragma once

#include <stdint.h>

#include <string>

#include "console/pc_palette.h"

enum class ColourDepth {
    kTrueColour,  // 24-bit: the exact PC palette
    k256,         // the nearest of the fixed entries 16-255 of the 256-colour palette
    k16,          // the 16 ANSI colours, which the terminal's theme may repaint
    // The Linux virtual console, whose cells hold PC attribute bytes: the eight colours, with
    // bold for the foreground's intensity bit and blink for bit 7, give each byte exactly.
    kVirtualConsole,
};

// The depth the terminal says it can show: COLORTERM "truecolor" or "24bit" gives true
// colour, a TERM naming "256color" 256 colours, anything else 16. Either may be null.
ColourDepth colour_depth_from(const char* colorterm, const char* term);

// The PC palette, colours 0-15, as 0xRRGGBB: the terminal's true colours as they are.
inline constexpr const uint32_t (&PcPalette)[kPcColourCount] = kPcColours;

// Index 16-255 of the 256-colour palette entry nearest to an 0xRRGGBB colour. Entries 0-15
// are left out: themes repaint them.
uint8_t nearest_256_colour(uint32_t rgb);

// Appends one complete SGR sequence that sets the foreground (bits 0-3) and background
// (bits 4-7) of a PC attribute byte. Bit 7 gives a bright background, never blink, except on
// the virtual console, where the cell gets the byte itself and the console shows it.
void append_attribute_sgr(std::string& out, uint8_t attribute, ColourDepth depth);
