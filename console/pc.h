// The PC services that the console is written against.
//
// Each build links exactly one implementation of this header: the real PC (DOS build,
// console/dos); or, for a build without a BIOS, the emulated PC of console/hosted_pc with its
// host (console/linux: the terminal or the virtual console; console/web: the browser page);
// or, in the tests, the recording fake (tests/fake_pc) or the emulated PC with a recording
// host (tests/hosted_pc). Of the program, only console/ includes it.
#pragma once

#include <stdint.h>

// Console session. The program flow opens it once, after the file checks and before the
// editor draws anything, and closes it before it prints anything or ends the run.
// pc_open_console returns 0 when the console is ready, or a one-line reason (no line end)
// why it cannot be used; then nothing has been changed and pc_close_console need not be called.
// pc_close_console puts the console back as it was found and may be called more than once.
const char* pc_open_console();
void pc_close_console();

// One line, without a line end, naming the keyboard layout that keys will be read with and
// where that came from (the terminal, a variable, the system's configuration, the default);
// 0 where the platform reads the keys' places itself. Works before the console is opened.
const char* pc_keyboard_layout_note();

// Equipment list word, as int 11h returns it in AX. Bits 4-5 = 11b: 80x25 monochrome.
uint16_t pc_equipment_list();

// int 10h AH=12h BL=10h (return EGA information): BL and BH as the BIOS leaves them.
// Without an EGA or later adapter BL keeps 0x10.
struct PcEgaInformation {
    uint8_t bl;
    uint8_t bh;
};
PcEgaInformation pc_ega_information();

// int 10h AH=02h, BH=0: the hardware cursor of display page 0 to row 0-24, column 0-79.
void pc_set_cursor(uint8_t row, uint8_t column);

// The ports the console drives. The timer: its control port and channel 2's count (the
// speaker's pitch, a divisor of the timer's input clock). The speaker control port: bit 0
// opens timer 2's gate, bit 1 connects the timer to the speaker; with both set the speaker
// sounds. The CGA status register: bit 3 is set during vertical retrace.
const uint16_t kTimerControlPort = 0x43;
const uint16_t kTimer2DataPort = 0x42;
const uint32_t kTimerClockHz = 1193182;
const uint16_t kSpeakerControlPort = 0x61;
const uint8_t kSpeakerBits = 0x03;
const uint16_t kCgaStatusPort = 0x3DA;
const uint8_t kVerticalRetraceBit = 0x08;

// Port input and output (8-bit).
uint8_t pc_in(uint16_t port);
void pc_out(uint16_t port, uint8_t value);

// Copies `count` bytes to offset 0 of display segment `segment` (0xB000 or 0xB800).
// The bytes are PC text memory: character then attribute, cell after cell.
void pc_copy_to_display(uint16_t segment, const uint8_t* bytes, uint16_t count);

// int 16h AH=01h: true when a key word is waiting (a waiting word of 0 counts).
bool pc_key_waiting();
// int 16h AH=00h: waits for a key, removes it and returns its key word
// (scan code in the high byte, character in the low byte).
uint16_t pc_read_key();
// The BIOS shift-state byte at 0040:0017. On the PC, as it stands now; in the builds that
// emulate the PC (console/hosted_pc), as it stood when the key last read was typed. Read right
// after a key, as the editor reads it, the two agree while the keys are held.
uint8_t pc_shift_byte();

// cli / sti.
void pc_interrupts_off();
void pc_interrupts_on();
// An empty loop of `iterations` turns (1-65535), the speaker's only time base.
void pc_delay_loop(uint16_t iterations);
