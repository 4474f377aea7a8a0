// KEYLOG.COM: records what the BIOS gives for each key, for comparison with the Linux
// build's key translation.
//
// Creates READY, then for every key read with int 16h AH=00h appends four bytes to
// KEYS.BIN: the key word (low byte, high byte) and the shift-state byte at 0040:0017 read
// right after it, then a zero byte. Ends after recording Esc (key word 011Bh) twice in a
// row, so that single Esc presses with any modifier are recorded like other keys.
#include "console/pc.h"
#include "runtime/system.h"
#include "tests/dos/dos_helpers.h"

namespace {
const uint16_t kEscWord = 0x011B;
const uint16_t kMostKeys = 1024;
uint8_t log_bytes[kMostKeys * 4];
}  // namespace

int main() {
    const uint8_t ready = 1;
    write_whole_file("READY", &ready, 1);
    uint16_t count = 0;
    uint16_t previous_word = 0;
    for (;;) {
        const uint16_t word = pc_read_key();
        const uint8_t shift = pc_shift_byte();
        if (count < kMostKeys) {
            uint8_t* entry = log_bytes + count * 4;
            entry[0] = uint8_t(word & 0xFF);
            entry[1] = uint8_t(word >> 8);
            entry[2] = shift;
            entry[3] = 0;
            ++count;
        }
        write_whole_file("KEYS.BIN", log_bytes, uint16_t(count * 4));
        if (word == kEscWord && previous_word == kEscWord) {
            return 0;
        }
        previous_word = word;
    }
}
