// Output to the terminal.
#include "console/linux/output.h"

#include <string.h>
#include <unistd.h>

#include "console/linux/session_state.h"
#include "runtime/posix/write_all.h"

namespace {

// What the terminal shows now, when shown_valid, and the colours it is drawn with.
uint8_t shown[kScreenBytes];
// False until the first drawing and after forget_shown_screen, so render_screen gets null and
// clears and repaints every cell.
bool shown_valid = false;
ColourDepth depth = ColourDepth::k16;

}  // namespace

void set_colour_depth(ColourDepth colour_depth) {
    depth = colour_depth;
}

void forget_shown_screen() {
    shown_valid = false;
}

void write_terminal(const char* bytes, size_t length) {
    (void)write_all(STDOUT_FILENO, bytes, length);
}

void write_text(const std::string& text) {
    write_terminal(text.data(), text.size());
}

void draw_wanted_screen() {
    // Nothing is drawn here, and shown is left as it was.
    if (!session_state.has_wanted || session_state.too_small || session_state.aborting) {
        return;
    }
    std::string out;
    render_screen(shown_valid ? shown : nullptr, session_state.wanted, depth,
                  session_state.cursor_row, session_state.cursor_column, out);
    write_text(out);
    // Kept only after the write, so the next update compares against what was just sent.
    memcpy(shown, session_state.wanted, kScreenBytes);
    shown_valid = true;
}

void draw_cursor() {
    if (!session_state.open || session_state.too_small || session_state.aborting) {
        return;
    }
    std::string out;
    append_cursor_move(out, session_state.cursor_row, session_state.cursor_column);
    write_text(out);
}

void ring_bell() {
    // Disarmed after one ring; host_key_read arms it again, so a tone held on rings once per key
    // read.
    if (session_state.bell_armed && session_state.open) {
        session_state.bell_armed = false;
        write_terminal("\a", 1);
    }
}
