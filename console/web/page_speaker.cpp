// The speaker's ports to tones of the page: each write of port 61h becomes a tone switched
// on or off at the speaker's own time, which the delay loop moves on; the page plays them
// with WebAudio at those times, and speaker_finish waits until it has.
#include "console/web/page_speaker.h"

#include <emscripten/emscripten.h>

#include "console/pc.h"

// Switches the tone to `frequency_hz` (0: silent) `at_us` microseconds after the first tone
// of the current signal.
EM_JS(void, page_speaker_set, (int frequency_hz, double at_us),
      { Module.page.speakerSet(frequency_hz, at_us); });
// Returns once the page has played everything up to `until_us`, and starts the next signal's
// time at 0.
EM_ASYNC_JS(void, page_speaker_wait, (double until_us),
            { await Module.page.speakerWait(until_us); });

namespace {

struct SpeakerState {
    uint8_t control;      // port 61h as last written
    uint16_t divisor;     // timer 2's count, 0 counting as 65536
    bool high_byte_next;  // the next write of port 42h is the high byte
    double time_us;       // the speaker's time since the first tone of this signal
};

SpeakerState speaker = {0, 0, false, 0};

uint32_t tone_frequency() {
    if ((speaker.control & kSpeakerBits) != kSpeakerBits) {
        return 0;
    }
    return kTimerClockHz / (speaker.divisor == 0 ? 65536u : speaker.divisor);
}

}  // namespace

uint8_t speaker_control() {
    return speaker.control;
}

void speaker_port_out(uint16_t port, uint8_t value) {
    if (port == kTimer2DataPort) {
        speaker.divisor =
            speaker.high_byte_next ? uint16_t((speaker.divisor & 0xFF) | value << 8) : value;
        speaker.high_byte_next = !speaker.high_byte_next;
    } else if (port == kSpeakerControlPort) {
        speaker.control = value;
        page_speaker_set(int(tone_frequency()), speaker.time_us);
    }
}

void speaker_delay(uint16_t iterations) {
    speaker.time_us += iterations * (kDelayLoopTurnNs / 1000.0);
}

void speaker_finish() {
    if (speaker.time_us > 0) {
        page_speaker_wait(speaker.time_us);
        speaker.time_us = 0;
    }
}
