// The emulated PC's answers, ports and keyboard reads; see hosted_pc.h. The speaker code
// (console/speaker) drives timer 2 and port 61h with interrupts off, spinning the delay loop
// between writes: each write of port 61h becomes a tone switched at the speaker's own time,
// which the delay loop moves on, and turning interrupts on again ends the signal once the host
// has sounded it. The keyboard reads take the host's keys before each look at the type-ahead
// buffer, so that a key is judged as the host stands now.
#include "console/hosted_pc.h"

#include "console/pc_keyboard.h"
#include "console/screen_buffer.h"

TypeAhead hosted_type_ahead;

namespace {

struct Speaker {
    uint8_t control;      // port 61h as last written (0 at first)
    uint16_t divisor;     // timer 2's count, 0 counting as 65536
    bool high_byte_next;  // the next write of port 42h is the divisor's high byte
    double time_us;       // the speaker's time since the first switch of this signal
};

Speaker speaker = {0, 0, false, 0};

const uint32_t kLargestCount = 65536;

uint32_t tone_frequency() {
    if ((speaker.control & kSpeakerBits) != kSpeakerBits) {
        return 0;
    }
    return kTimerClockHz / (speaker.divisor == 0 ? kLargestCount : speaker.divisor);
}

}  // namespace

uint16_t pc_equipment_list() {
    return kColourEquipment;
}

PcEgaInformation pc_ega_information() {
    return kColourEgaAnswer;
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    host_show_cursor(row < kScreenRows ? row : kScreenRows - 1,
                     column < kScreenColumns ? column : kScreenColumns - 1);
}

void pc_copy_to_display(uint16_t, const uint8_t* bytes, uint16_t count) {
    host_show_screen(bytes, count < kScreenBytes ? count : kScreenBytes);
}

uint8_t pc_in(uint16_t port) {
    if (port == kSpeakerControlPort) {
        return speaker.control;
    }
    // Always in retrace: a screen the host draws never shows snow.
    return port == kCgaStatusPort ? kVerticalRetraceBit : 0xFF;
}

// Port 43h is not looked at: the speaker code only ever sets channel 2 to a square wave.
void pc_out(uint16_t port, uint8_t value) {
    if (port == kTimer2DataPort) {
        speaker.divisor =
            speaker.high_byte_next ? uint16_t((speaker.divisor & 0xFF) | value << 8) : value;
        speaker.high_byte_next = !speaker.high_byte_next;
    } else if (port == kSpeakerControlPort) {
        speaker.control = value;
        host_sound(tone_frequency(), speaker.time_us);
    }
}

void pc_interrupts_off() {}

// A tone is played whole between pc_interrupts_off and this: the speaker code turns
// interrupts off before it and on after it.
void pc_interrupts_on() {
    if (speaker.time_us > 0) {
        host_sound_finish(speaker.time_us);
        speaker.time_us = 0;
    }
}

void pc_delay_loop(uint16_t iterations) {
    speaker.time_us += iterations * (kDelayLoopTurnNs / 1000.0);
}

bool pc_key_waiting() {
    return host_take_keys() && type_ahead_waiting(hosted_type_ahead);
}

uint16_t pc_read_key() {
    while (host_take_keys()) {
        if (type_ahead_waiting(hosted_type_ahead)) {
            const uint16_t word = type_ahead_take(hosted_type_ahead);
            host_key_read();
            return word;
        }
        host_wait_event();
    }
    hosted_type_ahead.shift_byte_read = 0;
    return kEscKeyWord;  // what a key read gives once no key can come
}

uint8_t pc_shift_byte() {
    return hosted_type_ahead.shift_byte_read;
}
