// LEAVE.COM N: stays resident so that the next program DOS loads gets a memory block of
// exactly N paragraphs (N decimal, from the command line). It frees its environment, so
// that the next program's environment fits in that hole, and keeps all memory but the N
// paragraphs after its own block's control block. Status 1 without a usable N.
#include <stdint.h>

#include "runtime/dos/interrupt.h"
#include "tests/dos/dos_helpers.h"

namespace {

uint16_t word_at(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// The decimal number on the command line (PSP:80h count, 81h text); 0 when there is none.
uint32_t requested_paragraphs(uint16_t psp) {
    uint8_t tail[128];
    read_far(psp, 0x80, tail, sizeof tail);
    uint32_t value = 0;
    for (int i = 1; i <= tail[0] && i < 128; ++i) {
        if (tail[i] >= '0' && tail[i] <= '9') {
            value = value * 10 + (tail[i] - '0');
        }
    }
    return value;
}

}  // namespace

int main() {
    const uint16_t psp = program_segment();
    uint8_t header[0x2E];
    read_far(psp, 0, header, sizeof header);
    const uint16_t top = word_at(header + 2);
    const uint32_t wanted = requested_paragraphs(psp);
    // Kept: from the PSP up to the control block of the free block that follows.
    const uint32_t kept = uint32_t(top) - psp - 1 - wanted;
    if (wanted == 0 || wanted + 0x20 >= uint32_t(top - psp)) {
        return 1;
    }
    // AH=49h frees the environment (ES = its segment, PSP:2Ch); ES is put back.
    CpuRegisters registers = registers_for(0x4900);
    registers.es = word_at(header + 0x2C);
    call_interrupt(kDosInterrupt, &registers);
    // AH=31h: stay resident with DX paragraphs, status 0.
    registers = registers_for(0x3100);
    registers.dx = uint16_t(kept);
    call_interrupt(kDosInterrupt, &registers);
    return 1;
}
