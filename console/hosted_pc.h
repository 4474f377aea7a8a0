// The PC that every build without a BIOS of its own emulates (the Linux terminal and virtual
// console, the browser page): the adapter's answers, the CGA status register, the speaker's
// port 61h and timer 2, the delay loop as the speaker's time, and the keyboard's int 16h reads
// over the one type-ahead buffer, kept here once for console/pc.h's calls. The host
// (console/linux, console/web) gives the console session and, through the host_ calls below,
// only what the PC's output becomes there (cells shown, tones sounded) and what its keys are
// made of (the key events that have come, typed ahead into hosted_type_ahead, and a wait for
// the next event), told when a key has been read.
#pragma once

#include <stdint.h>

#include "console/pc.h"
#include "console/type_ahead.h"

// What the emulated adapter answers: initial video mode 80x25 colour in the equipment list
// (bits 4-5 = 10b), and an EGA with 256 KB in colour, so the screen is never treated as a CGA
// that shows snow (the CGA status register reads as always in retrace).
const uint16_t kColourEquipment = 0x0020;
const PcEgaInformation kColourEgaAnswer = {3, 0};

// The delay loop turns at the speed of the PCs the error signal was timed for, so that its
// three tones last about 0.2 s.
const long kDelayLoopTurnNs = 3900;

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

// The key words typed and not read yet, with the shift byte of the last one read: the host's
// key intake puts into it, the int 16h reads take from it. Empty when the program starts (the
// page runs a fresh program each time); a host whose session can open again in one program
// (the Linux session) empties it when its session opens.
extern TypeAhead hosted_type_ahead;

// Puts the key words of the key events that have come since the last call into
// hosted_type_ahead, without waiting. Returns false when no key can come any more (the
// session closed or ending); a key read then gives Esc with a shift byte of 0.
bool host_take_keys();
// Returns once an event may have come (a key event, or another the host watches), or a time
// of the host's own has passed; the key read then takes the keys again.
void host_wait_event();
// The key read has just given a key word from hosted_type_ahead.
void host_key_read();
