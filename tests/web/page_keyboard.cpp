// The page's keyboard as the program runs it (console/web/page_keys over the PC keyboard model
// and the type-ahead buffer), built as a module of its own so that the tests under node can
// hand it the page's key events and read the key words back. Keys are read only while one
// waits, so no call waits for the page.
#include <emscripten/emscripten.h>

#include "console/web/page_keys.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int page_keyboard_key_waiting() {
    return page_key_waiting() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int page_keyboard_read_key() {
    return page_read_key();
}

EMSCRIPTEN_KEEPALIVE int page_keyboard_shift_byte() {
    return page_shift_byte();
}
}
