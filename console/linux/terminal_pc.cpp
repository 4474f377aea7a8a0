// Placeholder PC for the Linux build until the terminal-backed one is in place: the file
// checks run, then the console refuses to open.
#include "console/pc.h"

const char* pc_open_console() { return "qmk: the terminal editor is not available in this build"; }
void pc_close_console() {}
uint16_t pc_equipment_list() { return 0x0020; }
PcEgaInformation pc_ega_information() { return PcEgaInformation{3, 0}; }
void pc_set_cursor(uint8_t, uint8_t) {}
uint8_t pc_in(uint16_t) { return 0; }
void pc_out(uint16_t, uint8_t) {}
void pc_copy_to_display(uint16_t, const uint8_t*, uint16_t) {}
bool pc_key_waiting() { return false; }
uint16_t pc_read_key() { return 0x011B; }
uint8_t pc_shift_byte() { return 0; }
void pc_interrupts_off() {}
void pc_interrupts_on() {}
void pc_delay_loop(uint16_t) {}
