// SCRDUMP.COM: saves what the text screen shows, for the tests to read messages that went
// to standard error (DOSBox cannot redirect it).
//
// D:\SCREEN.BIN (the tests' drive, so that the scenario's own drive stays as it was):
// 4000 bytes of page 0 (character, attribute, cell after cell), then the
// cursor row and column (int 10h AH=03h).
#include "console/pc.h"
#include "runtime/dos/interrupt.h"
#include "tests/dos/dos_helpers.h"

namespace {
const uint16_t kScreenBytes = 4000;
const uint16_t kMonochromeBits = 0x0030;
uint8_t dump[kScreenBytes + 2];
}  // namespace

int main() {
    const bool monochrome = (pc_equipment_list() & kMonochromeBits) == kMonochromeBits;
    read_far(monochrome ? 0xB000 : 0xB800, 0, dump, kScreenBytes);
    CpuRegisters registers = registers_for(0x0300);
    call_interrupt(kVideoInterrupt, &registers);
    dump[kScreenBytes] = uint8_t(registers.dx >> 8);
    dump[kScreenBytes + 1] = uint8_t(registers.dx);
    return write_whole_file("D:\\SCREEN.BIN", dump, sizeof dump) ? 0 : 1;
}
