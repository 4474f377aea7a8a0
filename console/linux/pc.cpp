// The PC services on Linux, wired to the platform's rooms: the emulated PC (console/hosted_pc)
// with the 80x25 text screen drawn with escape sequences (output) and the speaker as the
// terminal bell, and the keyboard read as BIOS key words from the type-ahead buffer that the
// keyboard the session chose fills (linux_session: a terminal's bytes in terminal/, a virtual
// console's key codes in vt/).
#include "console/pc.h"

#include <string.h>

#include "console/hosted_pc.h"
#include "console/linux/input_wait.h"
#include "console/linux/linux_session.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/timers.h"
#include "console/linux/window_size.h"
#include "console/pc_keyboard.h"
#include "console/type_ahead.h"

namespace {

// Keys that have come, after a look at the window and the input. The window is looked at
// before the input, so that keys are judged against its size now (a window too small takes
// only Esc), and again after it, so that a change signalled while the input was read is
// drawn before the caller waits or acts on a key.
bool keys_have_come() {
    handle_window_change();
    poll_session_keys();
    handle_window_change();
    return !session_state.aborting && type_ahead_waiting(session_state.type_ahead);
}

}  // namespace

const char* pc_open_console() {
    return open_linux_session();
}

void pc_close_console() {
    close_linux_session();
}

const char* pc_keyboard_layout_note() {
    return session_layout_note();
}

void host_show_cursor(uint8_t row, uint8_t column) {
    session_state.cursor_row = row;
    session_state.cursor_column = column;
    draw_cursor();
}

void host_show_screen(const uint8_t* cells, uint16_t count) {
    memcpy(session_state.wanted, cells, count);
    session_state.has_wanted = true;
    if (session_state.open) {
        handle_window_change();
        draw_wanted_screen();
    }
}

void host_sound(uint32_t frequency_hz, double) {
    if (frequency_hz != 0) {
        ring_bell();
    }
}

void host_sound_finish(double until_us) {
    sleep_microseconds(long(until_us));
}

bool pc_key_waiting() {
    return session_state.open && keys_have_come();
}

uint16_t pc_read_key() {
    while (session_state.open && !session_state.aborting) {
        if (keys_have_come()) {
            session_state.bell_armed = true;
            return type_ahead_take(session_state.type_ahead);
        }
        if (!session_state.aborting) {
            wait_for_input(session_wait_limit_ms());
        }
    }
    session_state.type_ahead.shift_byte_read = 0;
    return kEscKeyWord;  // what a key read gives once the session is closed or ending
}

uint8_t pc_shift_byte() {
    return session_state.type_ahead.shift_byte_read;
}
