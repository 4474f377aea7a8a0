// The PC speaker as a tone of the page (web/speaker.js): timer channel 2 and port 61h as the
// speaker code drives them, and the delay loop as the time base of what it plays.
#pragma once

#include <stdint.h>

// Port 61h as last written (0 at first).
uint8_t speaker_control();
// Takes a write to port 42h (the divisor, low byte then high byte), 43h (ignored: the
// speaker code only ever sets channel 2 to a square wave) or 61h (bits 0 and 1 both set:
// the tone sounds).
void speaker_port_out(uint16_t port, uint8_t value);
// Moves the speaker's time on by `iterations` turns of the PC's delay loop.
void speaker_delay(uint16_t iterations);
// Waits until everything played so far has sounded; the tone is over when this returns.
void speaker_finish();
