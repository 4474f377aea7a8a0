// Window size and the too-small notice.
#include "console/linux/window_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "console/hosted_pc.h"
#include "console/linux/control_sequences.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/signals.h"

bool window_is_large_enough() {
    winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return true;  // a terminal that does not tell its size is taken as large enough
    }
    return size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows;
}

// Short lines, each cut to the window's width and only as many as it has rows.
void show_too_small_notice() {
    winsize size = {};
    ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
    const std::string lines[] = {
        "qmk needs a window of at least 80x25.",
        "Now " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
            ": make it larger to go on,",
        "or press Esc to leave without changes.",
    };
    std::string out = std::string(kHideCursor) + kResetAttributes + kClearScreen;
    for (int row = 0; row < 3 && row < size.ws_row; ++row) {
        append_cursor_move(out, row, 0);
        out += lines[row].substr(0, size.ws_col);
    }
    write_text(out);
}

void handle_window_change() {
    if (!window_changed) {
        return;
    }
    window_changed = 0;
    session_state.too_small = !window_is_large_enough();
    forget_shown_screen();
    if (session_state.aborting) {
        return;
    }
    if (session_state.too_small) {
        type_ahead_drop(hosted_type_ahead);
        show_too_small_notice();
    } else {
        draw_wanted_screen();
    }
}
