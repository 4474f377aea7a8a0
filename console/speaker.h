// The speaker's three-tone error signal.
#pragma once

#include <stdint.h>

// One patterned tone: timer 2 at `divisor` (1,193,182 Hz / divisor), speaker bits from the
// low two bits of `pattern`, rotated right one bit after each of `steps` empty loops of
// `delay` turns. Interrupts are off for the whole tone. delay and steps are at least 1.
void tone(uint16_t pattern, uint16_t delay, uint16_t steps, uint16_t divisor);

// The error signal: about 500 Hz, 637 Hz with a gap, 500 Hz. Returns when it has sounded.
void beep();
