// Output to the terminal.
#include "console/linux/terminal/output.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "console/linux/terminal/session_state.h"

namespace {

constexpr uint8_t kSpeakerBits = 0x03;

}  // namespace

void write_all(const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t put = write(STDOUT_FILENO, bytes, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EAGAIN) {  // output left non-blocking by another program
            pollfd writable = {STDOUT_FILENO, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        if (put <= 0) {
            return;
        }
        bytes += put;
        length -= size_t(put);
    }
}

void write_text(const std::string& text) {
    write_all(text.data(), text.size());
}

void draw_wanted_screen() {
    if (!TheTerminal.has_wanted || TheTerminal.too_small || TheTerminal.aborting) {
        return;
    }
    std::string out;
    render_screen(TheTerminal.shown_valid ? TheTerminal.shown : nullptr, TheTerminal.wanted,
                  TheTerminal.depth, TheTerminal.cursor_row, TheTerminal.cursor_column, out);
    write_text(out);
    memcpy(TheTerminal.shown, TheTerminal.wanted, kRenderBytes);
    TheTerminal.shown_valid = true;
}

void draw_cursor() {
    if (!TheTerminal.open || TheTerminal.too_small || TheTerminal.aborting) {
        return;
    }
    std::string out;
    append_cursor_move(out, TheTerminal.cursor_row, TheTerminal.cursor_column);
    write_text(out);
}

void sound_speaker(uint8_t value) {
    const bool sounding = (value & kSpeakerBits) == kSpeakerBits;
    const bool was_sounding = (TheTerminal.port_61 & kSpeakerBits) == kSpeakerBits;
    TheTerminal.port_61 = value;
    if (sounding && !was_sounding && TheTerminal.bell_armed && TheTerminal.open) {
        TheTerminal.bell_armed = false;
        write_all("\a", 1);
    }
}
