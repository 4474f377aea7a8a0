// Signal handlers of the session, and the plain memory they work from.
#include "console/linux/signals.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "console/linux/input_wait.h"
#include "console/linux/output.h"
#include "console/linux/signal_stack.h"

volatile sig_atomic_t window_changed = 0;
volatile sig_atomic_t keyboard_lost = 0;

namespace {

// Signals that end the process, whose handler puts the terminal back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};

// What puts the terminal back and what takes it over again after a stop, ready for the
// handlers.
char restore_bytes[128];
size_t restore_length = 0;
termios restore_modes;  // the terminal's modes as found
char enter_bytes[128];
size_t enter_length = 0;
termios raw_modes;
volatile sig_atomic_t restore_armed = 0;

void do_nothing() {}

// The keyboard's own hand-back, where the keyboard needs one (set_keyboard_hand_back).
KeyboardHandBack hand_back = {do_nothing, do_nothing, do_nothing};

void on_ending_signal(int signal_number) {
    if (restore_armed) {
        restore_armed = 0;
        restore_terminal_now();
        hand_back.release();
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    // Delivered with the default action as soon as this handler returns.
    raise(signal_number);
}

void on_window_change(int) {
    const int saved_errno = errno;
    window_changed = 1;
    wake_input_wait();
    errno = saved_errno;
}

// A stop request from outside (Ctrl+Z is a key inside the editor): the terminal goes back
// to the shell while stopped, and is taken over again and redrawn in full on continuing.
void on_stop_request(int signal_number) {
    const int saved_errno = errno;
    const bool owned = restore_armed;
    if (owned) {
        restore_terminal_now();
    }
    struct sigaction previous;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, &previous);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal_number);
    raise(signal_number);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);  // stops here until continued
    sigaction(signal_number, &previous, nullptr);
    if (owned) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw_modes);
        hand_back.take_again();
        write_terminal(enter_bytes, enter_length);
        window_changed = 1;
        keyboard_lost = 1;
        wake_input_wait();
    }
    errno = saved_errno;
}

// Every handler runs on the alternate signal stack, so that one still runs after a stack
// overflow.
void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void keep_terminal_modes(const termios& found, const termios& raw) {
    restore_modes = found;
    raw_modes = raw;
}

void arm_terminal_restore(const char* restore, size_t length, const char* enter,
                          size_t enter_size) {
    restore_armed = 0;
    memcpy(restore_bytes, restore, length);
    restore_length = length;
    memcpy(enter_bytes, enter, enter_size);
    enter_length = enter_size;
    restore_armed = 1;
}

void disarm_terminal_restore() {
    restore_armed = 0;
}

void write_restore_bytes() {
    write_terminal(restore_bytes, restore_length);
}

void set_found_modes() {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &restore_modes);
}

void restore_terminal_now() {
    write_terminal(restore_bytes, restore_length);
    hand_back.give_back();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &restore_modes);
}

void set_keyboard_hand_back(const KeyboardHandBack& keyboard_hand_back) {
    hand_back = keyboard_hand_back;
}

void install_signal_handlers() {
    use_alternate_signal_stack();
    for (int signal_number : kEndingSignals) {
        set_handler(signal_number, on_ending_signal);
    }
    set_handler(SIGWINCH, on_window_change);
    set_handler(SIGTSTP, on_stop_request);
}

void remove_signal_handlers() {
    for (int signal_number : kEndingSignals) {
        set_handler(signal_number, SIG_DFL);
    }
    set_handler(SIGWINCH, SIG_DFL);
    set_handler(SIGTSTP, SIG_DFL);
}
