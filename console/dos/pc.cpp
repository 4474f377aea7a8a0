// The PC services on the real machine: BIOS calls, port I/O and display memory.
//
// Tiny model: DS = ES = SS = CS, pointers are offsets in that segment. Register operands
// are 32-bit values of which the BIOS sees the low 16 bits. gcc never uses FS, so far
// reads go through it; a far copy through ES puts ES back, since gcc assumes ES = DS.
#include "console/pc.h"

namespace {

// The BIOS data area's keyboard shift-state byte: 0040:0017.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kShiftStateOffset = 0x0017;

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
    uint32_t ax;
    asm volatile("int $0x11" : "=a"(ax) : : "memory");
    return uint16_t(ax);
}

PcEgaInformation pc_ega_information() {
    // BH starts at FFh so that an adapter that ignores the call fails the BH test as well.
    uint32_t ax = 0x1200;
    uint32_t bx = 0xFF10;
    uint32_t cx = 0;
    // Some BIOSes clobber BP in int 10h; CX is returned by the call.
    asm volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx)
                 :
                 : "edx", "memory");
    return PcEgaInformation{uint8_t(bx & 0xFF), uint8_t((bx >> 8) & 0xFF)};
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    uint32_t ax = 0x0200;
    uint32_t bx = 0;
    uint32_t dx = (uint32_t(row) << 8) | column;
    asm volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                 : "+a"(ax), "+b"(bx), "+d"(dx)
                 :
                 : "ecx", "memory");
}

uint8_t pc_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

void pc_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

void pc_copy_to_display(uint16_t segment, const uint8_t* bytes, uint16_t count) {
    uint32_t si = uint32_t(reinterpret_cast<uintptr_t>(bytes));
    uint32_t di = 0;
    uint32_t cx = count;
    asm volatile(
        "pushw %%es\n\t"
        "mov %w3, %%es\n\t"
        "rep movsb %%ds:(%%si), %%es:(%%di)\n\t"
        "popw %%es"
        : "+S"(si), "+D"(di), "+c"(cx)
        : "r"(uint32_t(segment))
        : "memory");
}

bool pc_key_waiting() {
    // AH=01h: zero flag clear when a key word is waiting.
    uint32_t ax = 0x0100;
    bool waiting;
    asm volatile("int $0x16" : "=@ccnz"(waiting), "+a"(ax) : : "memory");
    return waiting;
}

uint16_t pc_read_key() {
    uint32_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory");
    return uint16_t(ax);
}

uint8_t pc_shift_byte() {
    uint8_t value;
    asm volatile("mov %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(uint32_t(kBiosDataSegment)), "b"(uint32_t(kShiftStateOffset))
                 : "memory");
    return value;
}

void pc_interrupts_off() {
    asm volatile("cli" : : : "memory");
}

void pc_interrupts_on() {
    asm volatile("sti" : : : "memory");
}

void pc_delay_loop(uint16_t iterations) {
    // The empty asm keeps each turn: the loop's length is the speaker's only time base.
    for (uint16_t turn = iterations; turn != 0; --turn) {
        asm volatile("");
    }
}
