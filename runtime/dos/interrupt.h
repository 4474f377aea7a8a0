// The machine's software interrupts, the one way the DOS build calls the BIOS and DOS: the
// registers an interrupt takes and gives back, and the program's own segment.
#pragma once

#include <stdint.h>

// The carry and zero bits of `flags`.
const uint16_t kCarryFlag = 0x0001;
const uint16_t kZeroFlag = 0x0040;

// In: every field but `flags`; out: every field as the interrupt left it. `ds` and `es`
// are the program's segment (program_segment()) unless a call needs another one.
struct CpuRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t si;
    uint16_t di;
    uint16_t ds;
    uint16_t es;
    uint16_t flags;
};

// The interrupts the program and its test programs call: the video BIOS (10h), the
// equipment list (11h), the keyboard BIOS (16h), DOS (21h), the critical-error handler in
// place (24h) and DOS's absolute disk read (25h, whose flags left on the stack are taken
// off). BP is kept for the BIOSes that change it; any other vector is no call.
const uint8_t kVideoInterrupt = 0x10;
const uint8_t kEquipmentInterrupt = 0x11;
const uint8_t kKeyboardInterrupt = 0x16;
const uint8_t kDosInterrupt = 0x21;
const uint8_t kCriticalErrorInterrupt = 0x24;
const uint8_t kAbsoluteReadInterrupt = 0x25;
void call_interrupt(uint8_t vector, CpuRegisters* registers);

// Registers for a call: every field 0 but `ax` and the segments, which are the program's.
CpuRegisters registers_for(uint16_t ax);

// The segment the program runs in: CS = DS = ES = SS and the program segment prefix.
// (MOV AX,CS.)
uint16_t program_segment();
#pragma aux program_segment = 0x8C 0xC8 value[ax] modify exact[ax];
