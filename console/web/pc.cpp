// The PC services in the browser, wired to the page's rooms: the emulated PC
// (console/hosted_pc) with the 80x25 text screen drawn on the page's canvas (page_screen), the
// speaker as a WebAudio tone (page_speaker), and its type-ahead buffer filled from the page's
// key events (page_keys). Chosen at link time for qmk.html.
#include "console/pc.h"

// The page needs no console session: its canvas and keys are the program's for the run.
const char* pc_open_console() {
    return 0;
}

void pc_close_console() {}

// The browser gives each key's place (KeyboardEvent.code): no layout is guessed.
const char* pc_keyboard_layout_note() {
    return 0;
}
