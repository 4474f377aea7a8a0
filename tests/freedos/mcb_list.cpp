// MCBLIST.COM: appends DOS's memory as the next program would find it to A:\MCB.TXT: one
// line per memory control block ("segment type owner size", hexadecimal) from the first to
// the last, then one line with the int 22h, 23h and 24h vectors. Then flushes every DOS
// buffer (int 21h AH=0Dh), so that what earlier commands wrote to A: is on the disk image
// when the test stops the machine. Status 0, or 1 when the file cannot be written.
#include "runtime/dos/files.h"
#include "runtime/dos/interrupt.h"
#include "runtime/system.h"
#include "tests/dos/dos_helpers.h"

namespace {

const char kListName[] = "A:\\MCB.TXT";
// More blocks than this means the chain is broken.
const int kMostBlocks = 64;

char text[kMostBlocks * 20 + 64];
uint16_t text_length = 0;

void append_char(char c) {
    if (text_length < sizeof text) {
        text[text_length++] = c;
    }
}

void append_hex(uint16_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        append_char(kDigits[(value >> shift) & 0xF]);
    }
}

uint16_t word_at(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// The segment of the first memory control block, from DOS's list of lists (int 21h
// AH=52h: ES:BX, the segment in the word before it).
uint16_t first_block() {
    CpuRegisters registers = registers_for(0x5200);
    call_interrupt(kDosInterrupt, &registers);
    uint8_t first[2];
    read_far(registers.es, uint16_t(registers.bx - 2), first, 2);
    return word_at(first);
}

void list_blocks() {
    uint16_t segment = first_block();
    for (int count = 0; count < kMostBlocks; ++count) {
        uint8_t header[5];
        read_far(segment, 0, header, sizeof header);
        append_hex(segment);
        append_char(' ');
        append_char(char(header[0]));
        append_char(' ');
        append_hex(word_at(header + 1));
        append_char(' ');
        append_hex(word_at(header + 3));
        append_char('\r');
        append_char('\n');
        if (header[0] != 'M') {
            return;
        }
        segment = uint16_t(segment + word_at(header + 3) + 1);
    }
}

void list_vectors() {
    uint8_t vectors[12];
    read_far(0, 0x22 * 4, vectors, sizeof vectors);
    for (int i = 0; i < 12; i += 4) {
        append_hex(word_at(vectors + i + 2));
        append_char(':');
        append_hex(word_at(vectors + i));
        append_char(' ');
    }
    append_char('\r');
    append_char('\n');
}

void flush_buffers() {
    CpuRegisters registers = registers_for(0x0D00);
    call_interrupt(kDosInterrupt, &registers);
}

}  // namespace

int main() {
    list_blocks();
    list_vectors();
    int handle = sys_open_read_write(kListName);
    if (handle < 0) {
        handle = sys_create_exclusive(kListName);
    }
    const int32_t length = handle < 0 ? -1 : sys_file_length(handle);
    const bool written =
        length >= 0 && sys_seek(handle, uint16_t(length)) == 0 &&
        sys_write(handle, reinterpret_cast<const uint8_t*>(text), text_length) == text_length;
    if (handle >= 0) {
        sys_close(handle);
    }
    flush_buffers();
    return written ? 0 : 1;
}
