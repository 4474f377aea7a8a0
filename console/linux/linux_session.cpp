// Open and close of the session, its raw mode, and the choice of its keyboard.
//
// Open: the found modes kept, the restore bytes armed, the handlers installed, raw mode set;
// then a virtual console's keyboard taken as key codes, or the terminal's alternate screen and
// keyboard query (the modes follow the answers). Close: the query's answers still on their way
// read, the restore bytes written, the console's keyboard and the found modes given back, the
// handlers removed.
#include "console/linux/linux_session.h"

#include <termios.h>
#include <unistd.h>

#include "console/linux/input_wait.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/signals.h"
#include "console/linux/terminal/keyboard_modes.h"
#include "console/linux/terminal/layout_sources.h"
#include "console/linux/terminal/terminal_keys.h"
#include "console/linux/timers.h"
#include "console/linux/vt/console_session.h"
#include "console/linux/vt/console_shift_state.h"
#include "console/linux/vt/virtual_console.h"
#include "console/linux/window_size.h"

namespace {

// True while the virtual console's key codes are the session's keyboard, false while the
// terminal's bytes are.
bool console_keys = false;

// Raw input: bytes as they come, no signals, flow control or literal-next from the keyboard
// (Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+Z are keys); no output processing.
termios raw_modes_of(const termios& modes) {
    termios raw = modes;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

const char* open_linux_session() {
    if (session_state.open) {
        return nullptr;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return "qmk: not a terminal";
    }
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) {
        return "qmk: not a terminal";
    }
    if (!open_wake_pipe()) {
        return "qmk: cannot watch the terminal";
    }
    const termios raw = raw_modes_of(modes);
    keep_terminal_modes(modes, raw);
    prepare_mode_bytes(KeyboardMode::kUnchanged);
    install_signal_handlers();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    session_state.open = true;
    session_state.input.clear();
    session_state.type_ahead = TypeAhead{};

    // A virtual console is read as key codes and sent no query: its answers would arrive as
    // key codes. Where it refuses key codes it is a terminal like the others, its own shift
    // state joining each key.
    console_keys = start_console_keyboard(modes);
    if (!console_keys) {
        start_terminal_keyboard(is_virtual_console(STDIN_FILENO),
                                console_reports_shift_state() ? console_shift_byte_with : nullptr);
    }
    session_state.too_small = !window_is_large_enough();
    session_state.bell_armed = true;
    if (session_state.too_small) {
        show_too_small_notice();
    }
    return nullptr;
}

void close_linux_session() {
    if (!session_state.open) {
        return;
    }
    if (!console_keys) {
        read_last_query_answers();
    }
    session_state.open = false;
    disarm_terminal_restore();
    write_restore_bytes();
    if (console_keys) {
        end_console_keyboard();
    } else {
        let_last_releases_settle();
    }
    set_found_modes();
    remove_signal_handlers();
    close_wake_pipe();
}

void poll_session_keys() {
    if (keyboard_lost) {
        keyboard_lost = 0;
        release_all_keys(session_state.keyboard);
    }
    read_available_input(input_noise_length);
    if (console_keys) {
        poll_console_keys();
    } else {
        poll_terminal_keys();
    }
}

int session_wait_limit_ms() {
    return console_keys ? pending_input_wait_ms() : terminal_wait_limit_ms();
}

const char* session_layout_note() {
    return run_layout_note(is_virtual_console(STDIN_FILENO));
}
