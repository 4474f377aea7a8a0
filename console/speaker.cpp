// The speaker's tones and the three-tone error signal, through the timer and port 61h.
#include "console/speaker.h"

#include "console/pc.h"

namespace {

// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
const uint8_t kTimer2SquareWave = 0xB6;

// The three tones of the error signal.
struct Tone {
    uint16_t pattern;
    uint16_t delay;
    uint16_t steps;
    uint16_t divisor;
};
//                                  pattern delay steps divisor
const Tone kErrorSignal[3] = {{0xFFFF, 1024, 16, 2384},   // ~500 Hz, steady
                              {0xFF3F, 1152, 16, 1872},   // ~637 Hz, off for 3 steps
                              {0xFFFF, 1024, 16, 2384}};  // ~500 Hz, steady

}  // namespace

void tone(uint16_t pattern, uint16_t delay, uint16_t steps, uint16_t divisor) {
    pc_interrupts_off();
    pc_out(kTimerControlPort, kTimer2SquareWave);
    pc_out(kTimer2DataPort, uint8_t(divisor & 0xFF));
    pc_out(kTimer2DataPort, uint8_t(divisor >> 8));
    const uint8_t saved = pc_in(kSpeakerControlPort);
    pc_out(kSpeakerControlPort, uint8_t(saved | (pattern & kSpeakerBits)));
    for (uint16_t step = 0; step < steps; ++step) {
        pc_delay_loop(delay);
        pattern = uint16_t((pattern >> 1) | (pattern << 15));
        pc_out(kSpeakerControlPort, uint8_t(saved | (pattern & kSpeakerBits)));
    }
    pc_out(kSpeakerControlPort, saved);
    pc_interrupts_on();
}

void beep() {
    for (unsigned i = 0; i < sizeof kErrorSignal / sizeof kErrorSignal[0]; ++i) {
        const Tone& t = kErrorSignal[i];
        tone(t.pattern, t.delay, t.steps, t.divisor);
    }
}
