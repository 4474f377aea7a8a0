// The PC services in the browser, wired to the page's rooms: the 80x25 text screen drawn on
// the page's canvas (page_screen), the keyboard read as BIOS key words from the page's key
// events (page_keys), and the speaker as a WebAudio tone (page_speaker). Chosen at link time
// for qmk.html.
#include "console/pc.h"

#include "console/web/page_keys.h"
#include "console/web/page_screen.h"
#include "console/web/page_speaker.h"

// The page needs no console session: its canvas and keys are the program's for the run.
const char* pc_open_console() {
    return 0;
}

void pc_close_console() {}

// The browser gives each key's place (KeyboardEvent.code): no layout is guessed.
const char* pc_keyboard_layout_note() {
    return 0;
}

uint16_t pc_equipment_list() {
    return kColourEquipment;
}

PcEgaInformation pc_ega_information() {
    return kColourEgaAnswer;
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    page_place_cursor(row, column);
}

uint8_t pc_in(uint16_t port) {
    if (port == kSpeakerControlPort) {
        return speaker_control();
    }
    // Always in retrace: a canvas never shows snow.
    return port == kCgaStatusPort ? kVerticalRetraceBit : 0xFF;
}

void pc_out(uint16_t port, uint8_t value) {
    speaker_port_out(port, value);
}

void pc_copy_to_display(uint16_t, const uint8_t* bytes, uint16_t count) {
    page_draw_screen(bytes, count);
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

// A tone is played whole between these two: the speaker code turns interrupts off before it
// and on after it.
void pc_interrupts_off() {}

void pc_interrupts_on() {
    speaker_finish();
}

void pc_delay_loop(uint16_t iterations) {
    speaker_delay(iterations);
}
