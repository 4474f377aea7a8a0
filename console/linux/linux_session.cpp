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
#include "console/linux/session_keys.h"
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

// The terminal's bytes; where standard input is a virtual console read as characters, the
// console's own shift state joins each key (console_characters).
bool start_terminal(const termios&) {
    start_terminal_keyboard(is_virtual_console(STDIN_FILENO));
    return true;
}
bool start_console_characters(const termios& found_modes) {
    return is_virtual_console(STDIN_FILENO) && console_reports_shift_state() &&
           start_terminal(found_modes);
}

}  // namespace

// Each keyboard's operations in SessionKeyboard's order: start, decode, holds back, takes an
// answer, events of a key, shows the locks, after the keys, wait limit, noise bound, awaits
// answers, after the restore.
const SessionKeyboard kConsoleKeyboard = {
    start_console_keyboard,
    decode_console_keys,
    nullptr,
    nullptr,
    nullptr,
    set_console_locks,
    nullptr,
    pending_input_wait_ms,
    input_noise_length,
    nullptr,
    end_console_keyboard,
};
const SessionKeyboard kConsoleCharactersKeyboard = {
    start_console_characters, decode_terminal_keys,     holds_query_answer,
    take_query_answer,        console_character_events, nullptr,
    settle_query_by_time,     terminal_wait_limit_ms,   input_noise_length,
    awaiting_query_answers,   let_last_releases_settle,
};
const SessionKeyboard kTerminalKeyboard = {
    start_terminal,
    decode_terminal_keys,
    holds_query_answer,
    take_query_answer,
    nullptr,
    nullptr,
    settle_query_by_time,
    terminal_wait_limit_ms,
    input_noise_length,
    awaiting_query_answers,
    let_last_releases_settle,
};

namespace {

// The keyboards in the order they are tried: a virtual console is read as key codes and sent
// no query (its answers would arrive as key codes); where it refuses key codes it is a
// terminal like the others, with the console's own shift state where it gives it. The
// terminal's bytes always do.
const SessionKeyboard* const kKeyboards[] = {&kConsoleKeyboard, &kConsoleCharactersKeyboard,
                                             &kTerminalKeyboard};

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
    // The answers still on their way read here, not left for the shell to take as typed text.
    while (!session_state.aborting && session_keyboard->awaiting_answers != nullptr &&
           session_keyboard->awaiting_answers()) {
        wait_for_input(session_keyboard->wait_limit_ms());
        poll_session_keys();
    }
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
    type_pending_keys(*session_keyboard);
}

int session_wait_limit_ms() {
    return session_keyboard->wait_limit_ms();
}

const char* session_layout_note() {
    return chosen_layout_note(is_virtual_console(STDIN_FILENO));
}
