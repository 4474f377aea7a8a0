// The page's keyboard as the program runs it (console/web/page_keys over the PC keyboard model,
// read through the emulated PC's type-ahead buffer, console/hosted_pc), built as a module of its
// own so that the tests under node can hand it the page's key events and read the key words
// back. Keys are read only while one waits, so no call waits for the page. The module has no
// screen and no speaker: the emulated PC's other host calls do nothing.
#include <emscripten/emscripten.h>

#include "console/hosted_pc.h"

void host_show_screen(const uint8_t*, uint16_t) {}
void host_show_cursor(uint8_t, uint8_t) {}
void host_sound(uint32_t, double) {}
void host_sound_finish(double) {}

extern "C" {

EMSCRIPTEN_KEEPALIVE int page_keyboard_key_waiting() {
    return pc_key_waiting() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int page_keyboard_read_key() {
    return pc_read_key();
}

EMSCRIPTEN_KEEPALIVE int page_keyboard_shift_byte() {
    return pc_shift_byte();
}
}
