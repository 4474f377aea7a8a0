// The emulated PC's speaker (console/hosted_pc's host_sound calls) as a tone of the page
// (web/speaker.js): the page plays each switch with WebAudio at the speaker's own time, and
// host_sound_finish waits until it has.
#include <emscripten/emscripten.h>

#include "console/hosted_pc.h"

// Switches the tone to `frequency_hz` (0: silent) `at_us` microseconds after the first tone
// of the current signal.
EM_JS(void, page_speaker_set, (int frequency_hz, double at_us),
      { Module.page.speakerSet(frequency_hz, at_us); });
// Returns once the page has played everything up to `until_us`, and starts the next signal's
// time at 0.
EM_ASYNC_JS(void, page_speaker_wait, (double until_us),
            { await Module.page.speakerWait(until_us); });

void host_sound(uint32_t frequency_hz, double at_us) {
    page_speaker_set(int(frequency_hz), at_us);
}

void host_sound_finish(double until_us) {
    page_speaker_wait(until_us);
}
