// Which scan codes the BIOS's standard key read (int 16h AH=00h) gives under a shift state:
// what the settings read from a command line need of the keyboard to tell a hot key that the
// editor can capture (editor/settings_text) from one it never could.
//
// Each build links one implementation: the PC keyboard model itself where the build has it
// (console/pc_keyboard: qmk, the page, the tests), and in QMK.COM the table made from that
// model when QMK.COM is built (console/dos/bios_scan_codes.cpp, tools/make_scan_code_table).
#pragma once

#include <stdint.h>

// True when some key of the PC keyboard, pressed with the modifiers and locks of
// `shift_byte`, gives a key word whose high byte is `scan_code` (0-83; the Insert state, bit
// 7, is not read).
bool bios_reads_scan_code(uint8_t scan_code, uint8_t shift_byte);
