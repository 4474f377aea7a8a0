// Open and close of the session, its raw mode, and the choice of its keyboard.
//
// Open: the found modes kept, the restore bytes armed, the handlers installed, raw mode set;
// then the keyboard chosen once: a virtual console's keyboard taken as key codes, or the
// terminal's alternate screen and keyboard query (the modes follow the answers). Close: the
// keyboard's last input read (the query's answers still on their way), the restore bytes
// written, the keyboard given back (the console's) or let settle (the terminal's last key
// releases), the found modes set, the handlers removed.
#include "console/linux/linux_session.h"

#include <termios.h>
#include <unistd.h>

#include "console/hosted_pc.h"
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

// A keyboard the session reads standard input with, the same few operations whichever it is.
struct SessionKeyboard {
    // Takes standard input as this keyboard, the session open and raw (`found_modes`: the
    // terminal modes to give back); false, with nothing changed, where it cannot.
    bool (*start)(const termios& found_modes);
    // Decodes what has arrived in the pending input into the type-ahead buffer.
    void (*poll)();
    // How long a wait for input may last, in milliseconds (-1: no limit).
    int (*wait_limit_ms)();
    // The reader's bound on the pending input, for this keyboard's sequences.
    NoiseLength noise_length;
    // At the close, before the restore bytes are written, and after.
    void (*before_restore)();
    void (*after_restore)();
};

// The terminal's bytes; where standard input is a virtual console read as characters, the
// console's own shift state joins each key.
bool start_terminal_keys(const termios&) {
    start_terminal_keyboard(is_virtual_console(STDIN_FILENO),
                            console_reports_shift_state() ? console_shift_byte_with : nullptr);
    return true;
}

void nothing_to_do() {}

constexpr SessionKeyboard kConsoleKeyboard = {start_console_keyboard, poll_console_keys,
                                              pending_input_wait_ms,  input_noise_length,
                                              nothing_to_do,          end_console_keyboard};
constexpr SessionKeyboard kTerminalKeyboard = {start_terminal_keys,     poll_terminal_keys,
                                               terminal_wait_limit_ms,  input_noise_length,
                                               read_last_query_answers, let_last_releases_settle};

// The keyboards in the order they are tried: a virtual console is read as key codes and sent
// no query (its answers would arrive as key codes); where it refuses key codes it is a
// terminal like the others. The terminal's bytes always do.
constexpr const SessionKeyboard* kKeyboards[] = {&kConsoleKeyboard, &kTerminalKeyboard};

// The keyboard chosen when the session opened (the terminal's until then).
const SessionKeyboard* session_keyboard = &kTerminalKeyboard;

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
    prepare_mode_bytes(KeyboardProtocol::kNotAsked);
    install_signal_handlers();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    session_state.open = true;
    session_state.input.clear();
    hosted_type_ahead = TypeAhead{};

    for (const SessionKeyboard* keyboard : kKeyboards) {
        if (keyboard->start(modes)) {
            session_keyboard = keyboard;
            break;
        }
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
    session_keyboard->before_restore();
    session_state.open = false;
    disarm_terminal_restore();
    write_restore_bytes();
    session_keyboard->after_restore();
    set_found_modes();
    remove_signal_handlers();
    close_wake_pipe();
}

void poll_session_keys() {
    if (keyboard_lost) {
        keyboard_lost = 0;
        release_all_keys(session_state.keyboard);
    }
    read_available_input(session_keyboard->noise_length);
    session_keyboard->poll();
}

int session_wait_limit_ms() {
    return session_keyboard->wait_limit_ms();
}

const char* session_layout_note() {
    return chosen_layout_note(is_virtual_console(STDIN_FILENO));
}
