// The PC services in the browser, wired to the page's rooms: the emulated PC
// (console/hosted_pc) with the 80x25 text screen drawn on the page's canvas (page_screen) and
// the speaker as a WebAudio tone (page_speaker), and the keyboard read as BIOS key words from
// the page's key events (page_keys). Chosen at link time for qmk.html.
#include "console/pc.h"

#include "console/web/page_keys.h"

// The page needs no console session: its canvas and keys are the program's for the run.
const char* pc_open_console() {
    return 0;
}

void pc_close_console() {}

// The browser gives each key's place (KeyboardEvent.code): no layout is guessed.
const char* pc_keyboard_layout_note() {
    return 0;
}

bool pc_key_waiting() {
    return page_key_waiting();
}

uint16_t pc_read_key() {
    return page_read_key();
}

uint8_t pc_shift_byte() {
    return page_shift_byte();
}
