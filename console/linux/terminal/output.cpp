// Output to the terminal.
#include "console/linux/terminal/output.h"

#include <string.h>
#include <unistd.h>

#include "console/linux/terminal/session_state.h"
#include "runtime/posix/write_all.h"

namespace {

// The speaker counts as on only when both low bits of the port are set.
constexpr uint8_t kSpeakerBits = 0x03;

}  // namespace

void write_terminal(const char* bytes, size_t length) {
    (void)write_all(STDOUT_FILENO, bytes, length);
}

void write_text(const std::string& text) {
    write_terminal(text.data(), text.size());
}

void draw_wanted_screen() {
    // While no screen is wanted, the window is too small or the run is ending, nothing is drawn
    // and `shown` keeps its old contents.
    if (!terminal_state.has_wanted || terminal_state.too_small || terminal_state.aborting) {
        return;
    }
    std::string out;
    // With no valid `shown`, render_screen gets nullptr and has no earlier screen to compare
    // against.
    render_screen(terminal_state.shown_valid ? terminal_state.shown : nullptr,
                  terminal_state.wanted, terminal_state.depth, terminal_state.cursor_row,
                  terminal_state.cursor_column, out);
    write_text(out);
    // Recording what was just sent lets the next call write only the cells that differ from it.
    memcpy(terminal_state.shown, terminal_state.wanted, kRenderBytes);
    terminal_state.shown_valid = true;
}

void draw_cursor() {
    if (!terminal_state.open || terminal_state.too_small || terminal_state.aborting) {
        return;
    }
    std::string out;
    append_cursor_move(out, terminal_state.cursor_row, terminal_state.cursor_column);
    write_text(out);
}

void sound_speaker(uint8_t value) {
    const bool sounding = (value & kSpeakerBits) == kSpeakerBits;
    const bool was_sounding = (terminal_state.port_61 & kSpeakerBits) == kSpeakerBits;
    terminal_state.port_61 = value;
    // Only a change from off to on rings, and only while armed: 0x4C then 0x4F rings, but a second
    // 0x4F does not.
    if (sounding && !was_sounding && terminal_state.bell_armed && terminal_state.open) {
        terminal_state.bell_armed = false;
        write_terminal("\a", 1);
    }
}
