// The PC services on Linux, wired to the platform's rooms: the emulated PC (console/hosted_pc)
// with the 80x25 text screen drawn with escape sequences (output), the speaker as the
// terminal bell, and its type-ahead buffer filled by the keyboard the session chose
// (linux_session: a terminal's bytes in terminal/, a virtual console's key codes in vt/). The
// session's own key rules: a window too small takes only Esc (window_size), a session ending
// gives no key any more, and the bell rings once at most between two keys read.
#include "console/pc.h"

#include <string.h>

#include "console/hosted_pc.h"
#include "console/linux/input_wait.h"
#include "console/linux/linux_session.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/timers.h"
#include "console/linux/window_size.h"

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

// The window is looked at before the input, so that keys are judged against its size now,
// and again after it, so that a change signalled while the input was read is drawn before the
// key read waits or gives a key.
bool host_take_keys() {
    if (!session_state.open || session_state.aborting) {
        return false;
    }
    handle_window_change();
    poll_session_keys();
    handle_window_change();
    return !session_state.aborting;
}

void host_wait_event() {
    wait_for_input(session_wait_limit_ms());
}

void host_key_read() {
    session_state.bell_armed = true;
}
