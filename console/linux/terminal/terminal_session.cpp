// Open and close of the terminal session, and its raw mode.
//
// Open: the found modes kept, the restore bytes armed, the handlers installed, raw mode set;
// then a virtual console's keyboard taken as key codes, or the alternate screen and the
// keyboard query (the modes follow the answers). Close: the query's answers still on their
// way read, the restore bytes written, the console's keyboard and the found modes given back,
// the handlers removed.
#include "console/linux/terminal/terminal_session.h"

#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "console/linux/terminal/input_wait.h"
#include "console/linux/terminal/key_queue.h"
#include "console/linux/terminal/keyboard_modes.h"
#include "console/linux/terminal/layout_sources.h"
#include "console/linux/terminal/output.h"
#include "console/linux/terminal/session_state.h"
#include "console/linux/terminal/signals.h"
#include "console/linux/terminal/timers.h"
#include "console/linux/terminal/window_size.h"
#include "console/linux/vt/console_shift_state.h"
#include "console/linux/vt/virtual_console.h"

namespace {

// How long the close waits for key releases still on their way, in milliseconds.
constexpr long kReleaseSettleMs = 30;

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

const char* open_terminal_session() {
    if (terminal_state.open) {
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
    terminal_state.query = KeyboardQuery{};
    prepare_mode_bytes(KeyboardMode::kUnchanged);
    install_signal_handlers();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    terminal_state.open = true;

    // A virtual console is read as key codes and sent no query: its answers would arrive as
    // key codes. Where it refuses key codes it is a terminal like the others.
    uint8_t locks = 0;
    terminal_state.key_codes =
        is_virtual_console(STDIN_FILENO) && take_console_keyboard(STDIN_FILENO, modes, locks);
    terminal_state.console_keyboard = ConsoleKeyboard{};
    terminal_state.console_keyboard.locks = locks;
    terminal_state.layout = run_layout_choice().layout;
    terminal_state.input.clear();
    terminal_state.kitty = false;
    if (terminal_state.key_codes) {
        prepare_mode_bytes(KeyboardMode::kKeyCodes);
    } else {
        // The keyboard modes follow when the answers to the query come (key_queue); the
        // first frame does not wait for them.
        write_text(std::string("\x1b[?1049h") + kKeyboardQuery);
        terminal_state.query = keyboard_query_sent();
        clock_gettime(CLOCK_MONOTONIC, &terminal_state.query_time);
        terminal_state.console_without_key_codes = console_reports_shift_state();
    }
    terminal_state.depth = terminal_state.key_codes
                               ? ColourDepth::kVirtualConsole
                               : colour_depth_from(getenv("COLORTERM"), getenv("TERM"));
    terminal_state.too_small = !window_is_large_enough();
    terminal_state.bell_armed = true;
    if (terminal_state.too_small) {
        show_too_small_notice();
    }
    return nullptr;
}

void close_terminal_session() {
    if (!terminal_state.open) {
        return;
    }
    // Answers to the keyboard query still on their way are read here, not left for the shell
    // to take as typed text.
    while (!terminal_state.aborting &&
           terminal_state.query.protocol == KeyboardProtocol::kUndecided) {
        wait_for_input(input_wait_limit_ms());
        poll_keyboard();
    }
    terminal_state.open = false;
    disarm_terminal_restore();
    write_restore_bytes();
    if (terminal_state.kitty) {
        // Lets the release events of the last key, sent before the terminal saw the flags
        // popped, arrive and be discarded with the rest of the unread input.
        tcdrain(STDOUT_FILENO);
        sleep_milliseconds(kReleaseSettleMs);
    }
    release_console_keyboard();
    set_found_modes();
    remove_signal_handlers();
    close_wake_pipe();
}
