// The PC services on the real machine: BIOS calls, port I/O and display memory.
//
// Tiny model: DS = ES = SS = CS, pointers are offsets in that segment; display memory and
// the BIOS data area are reached through far pointers. BIOS calls go through
// runtime/dos/interrupt; ports and the interrupt flag through Open Watcom's intrinsics.
#include "console/pc.h"

#include <conio.h>
#include <i86.h>
#include <string.h>

#include "runtime/dos/interrupt.h"

namespace {

// The BIOS data area's keyboard shift-state byte: 0040:0017.
const uint16_t kBiosDataSegment = 0x0040;
const uint16_t kShiftStateOffset = 0x0017;

// `turns` turns of the loop TEST CX,CX; JE out; DEC CX; JMP back: the speaker's time, four
// instructions a turn as the signal was timed with.
void delay_turns(uint16_t turns);
#pragma aux delay_turns = 0x85 0xC9 0x74 0x03 0x49 0xEB 0xF9 parm[cx] modify exact[cx];

}  // namespace

// DOS needs no console session: the display and keyboard are the program's while it runs.
const char* pc_open_console() {
    return 0;
}
void pc_close_console() {}

// The BIOS gives each key's place: no layout is guessed.
const char* pc_keyboard_layout_note() {
    return 0;
}

uint16_t pc_equipment_list() {
    CpuRegisters registers = registers_for(0);
    call_interrupt(kEquipmentInterrupt, &registers);
    return registers.ax;
}

PcEgaInformation pc_ega_information() {
    // BH starts at FFh so that an adapter that ignores the call fails the BH test as well.
    CpuRegisters registers = registers_for(0x1200);
    registers.bx = 0xFF10;
    call_interrupt(kVideoInterrupt, &registers);
    const PcEgaInformation information = {uint8_t(registers.bx & 0xFF),
                                          uint8_t((registers.bx >> 8) & 0xFF)};
    return information;
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    CpuRegisters registers = registers_for(0x0200);
    registers.dx = uint16_t((row << 8) | column);
    call_interrupt(kVideoInterrupt, &registers);
}

uint8_t pc_in(uint16_t port) {
    return uint8_t(inp(port));
}

void pc_out(uint16_t port, uint8_t value) {
    outp(port, value);
}

void pc_copy_to_display(uint16_t segment, const uint8_t* bytes, uint16_t count) {
    _fmemcpy(MK_FP(segment, 0), bytes, count);
}

bool pc_key_waiting() {
    // AH=01h: zero flag clear when a key word is waiting.
    CpuRegisters registers = registers_for(0x0100);
    call_interrupt(kKeyboardInterrupt, &registers);
    return (registers.flags & kZeroFlag) == 0;
}

uint16_t pc_read_key() {
    CpuRegisters registers = registers_for(0x0000);
    call_interrupt(kKeyboardInterrupt, &registers);
    return registers.ax;
}

uint8_t pc_shift_byte() {
    const volatile uint8_t __far* shift_state =
        reinterpret_cast<const volatile uint8_t __far*>(MK_FP(kBiosDataSegment, kShiftStateOffset));
    return *shift_state;
}

void pc_interrupts_off() {
    _disable();
}

void pc_interrupts_on() {
    _enable();
}

void pc_delay_loop(uint16_t iterations) {
    delay_turns(iterations);
}
