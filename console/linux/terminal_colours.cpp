// PC attributes as SGR sequences, at each colour depth.
#include "console/linux/terminal_colours.h"

#include <string.h>

#include "console/linux/control_sequences.h"

namespace {

// Levels of the 6x6x6 colour cube, entries 16-231, and of the grey ramp, 232-255.
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
// The grey ramp covers entries 232-255, 24 in all, after the 216 cube entries 16-231.
constexpr int kGreyRampStart = 232;
constexpr int kGreyRampLength = 24;
// Bit 3 of a PC colour 0-15: the bright half.
constexpr int kIntensityBit = 0x08;

uint32_t palette_256_rgb(int index) {
    // Grey levels step by 10 from 8, the same in all three channels: 232 gives 8 and 255 gives
    // 238.
    if (index >= kGreyRampStart) {
        const uint32_t level = uint32_t(8 + 10 * (index - kGreyRampStart));
        return level << 16 | level << 8 | level;
    }
    const int cube = index - 16;
    // The cube index splits into base-6 digits, red highest. For example 196 is cube 180, digits
    // 5, 0, 0, which gives 0xFF0000.
    return uint32_t(kCubeLevels[cube / 36]) << 16 | uint32_t(kCubeLevels[cube / 6 % 6]) << 8 |
           kCubeLevels[cube % 6];
}

int squared_distance(uint32_t a, uint32_t b) {
    int total = 0;
    // Compares the three byte channels at shifts 0, 8 and 16; any bits above 23 are ignored.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        total += d * d;
    }
    return total;
}

// The ANSI colour number (0-7) of a PC colour's low three bits: red and blue swap places.
int ansi_colour(int pc_colour) {
    // Bit 1 (green) stays put, bit 0 moves to bit 2 and bit 2 moves to bit 0. So PC 1 gives 4, PC
    // 4 gives 1, and PC 6 gives 3.
    return (pc_colour & 0x2) | (pc_colour & 0x1) << 2 | (pc_colour & 0x4) >> 2;
}

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

void append_rgb(std::string& out, uint32_t rgb) {
    append_number(out, int(rgb >> 16));
    out += ';';
    append_number(out, int(rgb >> 8 & 0xFF));
    out += ';';
    append_number(out, int(rgb & 0xFF));
}

}  // namespace

ColourDepth colour_depth_from(const char* colorterm, const char* term) {
    // Only an exact "truecolor" or "24bit" counts. An unset variable arrives as a null pointer and
    // is skipped.
    if (colorterm != nullptr &&
        (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0)) {
        return ColourDepth::kTrueColour;
    }
    // Any TERM containing "256color" selects 256 colours; everything else falls back to 16.
    if (term != nullptr && strstr(term, "256color") != nullptr) {
        return ColourDepth::k256;
    }
    return ColourDepth::k16;
}

uint8_t nearest_256_colour(uint32_t rgb) {
    int best = 16;
    int best_distance = squared_distance(rgb, palette_256_rgb(best));
    // Searches entries 16-255 only. The strict less-than keeps the lowest index among equally near
    // entries.
    for (int index = 17; index < kGreyRampStart + kGreyRampLength; ++index) {
        const int distance = squared_distance(rgb, palette_256_rgb(index));
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return uint8_t(best);
}

void append_attribute_sgr(std::string& out, uint8_t attribute, ColourDepth depth) {
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4;
    out += kControlSequenceIntroducer;
    // The leading 0 resets every earlier attribute, so bold or blink from a previous cell does not
    // carry over.
    out += "0;";
    switch (depth) {
        case ColourDepth::kTrueColour:
            out += "38;2;";
            append_rgb(out, PcPalette[foreground]);
            out += ";48;2;";
            append_rgb(out, PcPalette[background]);
            break;
        case ColourDepth::k256:
            out += "38;5;";
            append_number(out, nearest_256_colour(PcPalette[foreground]));
            out += ";48;5;";
            append_number(out, nearest_256_colour(PcPalette[background]));
            break;
        case ColourDepth::k16:
            // Colours 8-15 use the bright ranges 90 and 100, so foreground 9 gives 94 and
            // background 12 gives 101.
            append_number(out, (foreground < 8 ? 30 : 90) + ansi_colour(foreground));
            out += ';';
            append_number(out, (background < 8 ? 40 : 100) + ansi_colour(background));
            break;
        case ColourDepth::kVirtualConsole:
            // The console builds the cell's byte from the colours, then turns the intensity
            // bit (3) round for bold and bit 7 for blink.
            if (foreground & kIntensityBit) {
                out += "1;";
            }
            if (background & kIntensityBit) {
                out += "5;";
            }
            // Attribute 0x1F gives 0;1;37;44: the foreground's intensity bit adds 1, then come 30
            // + 7 and 40 + 4.
            append_number(out, 30 + ansi_colour(foreground));
            out += ';';
            append_number(out, 40 + ansi_colour(background));
            break;
    }
    out += 'm';
}
