// Keys as bare scan codes and the modifier state, read through the PC seam.
#include "console/keyboard.h"

#include "console/pc.h"

namespace {

// The Insert state (bit 7) is not a modifier.
const uint8_t kShiftMaskBits = 0x7F;

// True when a key is waiting; it stays waiting.
bool key_available() {
    return pc_key_waiting();
}

}  // namespace

uint16_t read_scan_code() {
    return uint16_t(pc_read_key() >> 8);
}

uint16_t wait_key() {
    while (key_available()) {
        read_scan_code();
    }
    return read_scan_code();
}

uint16_t read_shift_mask() {
    return pc_shift_byte() & kShiftMaskBits;
}
