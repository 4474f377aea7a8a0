// The PC that every build without a BIOS of its own emulates (the Linux terminal and virtual
// console, the browser page): the adapter's answers, the CGA status register, the speaker's
// port 61h and timer 2, and the delay loop as the speaker's time, kept here once for
// console/pc.h's calls. The host (console/linux, console/web) gives only what the PC's output
// becomes there, through the host_ calls below, and the console session and the keys.
#pragma once

#include <stdint.h>

#include "console/pc.h"

// What the emulated adapter answers: initial video mode 80x25 colour in the equipment list
// (bits 4-5 = 10b), and an EGA with 256 KB in colour, so the screen is never treated as a CGA
// that shows snow (the CGA status register reads as always in retrace).
constexpr uint16_t kColourEquipment = 0x0020;
constexpr PcEgaInformation kColourEgaAnswer = {3, 0};

// The delay loop turns at the speed of the PCs the error signal was timed for, so that its
// three tones last about 0.2 s.
constexpr long kDelayLoopTurnNs = 3900;

// Shows `count` bytes (at most kScreenBytes) of PC text memory, character then attribute,
// cell after cell from row 0, column 0, at once.
void host_show_screen(const uint8_t* cells, uint16_t count);
// Moves the visible cursor to row 0-24, column 0-79.
void host_show_cursor(uint8_t row, uint8_t column);
// Switches the speaker's tone to `frequency_hz` (0: silent) `at_us` microseconds into the
// current signal, whose time starts at its first switch; the host may play it from then on.
void host_sound(uint32_t frequency_hz, double at_us);
// Returns once the current signal has sounded, or its time passed, up to `until_us`; the
// next switch starts a new signal.
void host_sound_finish(double until_us);
