// The PC's 16 text colours, the one palette that each host encodes its own way (the terminal
// as SGR colours, console/linux/terminal_colours; the page's canvas as pixel words,
// console/web/text_pixels).
#pragma once

#include <stdint.h>

constexpr int kPcColourCount = 16;

//                                        colour: 0 black ... 15 white, as 0xRRGGBB
inline constexpr uint32_t kPcColours[kPcColourCount] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
