// The PC services on a Linux terminal: the 80x25 text screen drawn with escape sequences,
// the keyboard read as BIOS key words through the kitty keyboard protocol or the legacy
// forms, and the speaker as the terminal bell.
#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "console/linux/bios_keys.h"
#include "console/linux/key_decoder.h"
#include "console/linux/keyboard_query.h"
#include "console/linux/screen_render.h"
#include "console/linux/signal_stack.h"
#include "console/linux/terminal_colours.h"
#include "console/pc.h"

namespace {

// How long a lone ESC (or an unfinished sequence) waits for the rest, in milliseconds.
constexpr int kEscapeDelayMs = 25;
// Time of one turn of the speaker's delay loop, in nanoseconds: the error signal's 51200
// turns last about 0.2 s.
constexpr long kDelayLoopTurnNs = 3900;
// How long the close waits for key releases still on their way, in milliseconds.
constexpr long kReleaseSettleMs = 30;
// Kitty keyboard protocol flags: disambiguate (1), report event types (2), report all keys
// as escape codes (8).
constexpr char kKittyPushFlags[] = "\x1b[>11u";

constexpr uint16_t kSpeakerControlPort = 0x61;
constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint8_t kSpeakerBits = 0x03;
// Equipment list: initial video mode 80x25 colour (bits 4-5 = 10b).
constexpr uint16_t kColourEquipment = 0x0020;
// The EGA probe's answer: 256 KB, colour. A terminal never shows snow.
constexpr PcEgaInformation kEgaAnswer = {3, 0};
// Vertical retrace bit of the CGA status register, always set.
constexpr uint8_t kRetraceStatus = 0x08;
constexpr uint16_t kEscKeyWord = 0x011B;

// TIOCLINUX subcode: read the kernel's shift state.
constexpr char kTioclinuxGetShiftState = 6;

// Signals that end the process, whose handler puts the terminal back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};

struct QueuedKey {
    uint16_t word;
    uint8_t shift_byte;
};

// The one terminal session of the run.
struct TerminalState {
    bool open;
    bool kitty;           // the kitty keyboard protocol is in use
    KeyboardQuery query;  // which keyboard protocol, as far as the answers have told
    timespec query_time;  // when the keyboard-protocol query was sent
    bool linux_console;   // modifiers and locks come from the console itself
    ColourDepth depth;
    uint8_t wanted[kRenderBytes];  // the last screen copied to the display
    bool has_wanted;
    uint8_t shown[kRenderBytes];  // what the terminal shows now, when shown_valid
    bool shown_valid;
    int cursor_row;              // 0-24
    int cursor_column;           // 0-79
    bool too_small;              // the window is smaller than 80x25: a notice instead
    bool aborting;               // Esc while too small, or input gone: Esc from now on
    std::vector<uint8_t> input;  // bytes read and not decoded yet
    timespec input_time;         // when the last input bytes arrived
    std::deque<QueuedKey> keys;  // decoded key words, oldest first
    KeyboardState keyboard;
    uint8_t shift_byte;  // as at the last key read
    uint8_t port_61;     // last value written to the speaker port
    bool bell_armed;     // the next speaker-on rings the bell
    int wake_pipe[2];    // written by the signal handlers to end a wait
};

TerminalState TheTerminal = {};

// Shared with the signal handlers, kept ready in plain memory: what puts the terminal back
// and what takes it over again after a stop.
char restore_bytes[128];
size_t restore_length = 0;
termios restore_modes;  // the terminal's modes as found
char enter_bytes[128];
size_t enter_length = 0;
termios raw_modes;
volatile sig_atomic_t restore_armed = 0;
volatile sig_atomic_t window_changed = 0;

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

void restore_terminal_now() {
    write_all(restore_bytes, restore_length);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &restore_modes);
}

void on_ending_signal(int signal_number) {
    if (restore_armed) {
        restore_armed = 0;
        restore_terminal_now();
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    // Delivered with the default action as soon as this handler returns.
    raise(signal_number);
}

void wake_main_loop() {
    const char wake = 1;
    if (write(TheTerminal.wake_pipe[1], &wake, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
}

void on_window_change(int) {
    const int saved_errno = errno;
    window_changed = 1;
    wake_main_loop();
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
        write_all(enter_bytes, enter_length);
        window_changed = 1;
        wake_main_loop();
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

void install_handlers() {
    use_alternate_signal_stack();
    for (int signal_number : kEndingSignals) {
        set_handler(signal_number, on_ending_signal);
    }
    set_handler(SIGWINCH, on_window_change);
    set_handler(SIGTSTP, on_stop_request);
}

void remove_handlers() {
    for (int signal_number : kEndingSignals) {
        set_handler(signal_number, SIG_DFL);
    }
    set_handler(SIGWINCH, SIG_DFL);
    set_handler(SIGTSTP, SIG_DFL);
}

long milliseconds_since(const timespec& then) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// Waits up to `timeout_ms` (-1: no limit) for input or a window change. Returns true when
// input is readable.
bool wait_for_input(int timeout_ms) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {TheTerminal.wake_pipe[0], POLLIN, 0}};
    const int ready = poll(watched, 2, timeout_ms);
    if (ready <= 0) {
        return false;
    }
    if (watched[1].revents & POLLIN) {
        char drained[16];
        if (read(TheTerminal.wake_pipe[0], drained, sizeof drained) < 0) {
            // Nothing to drain: another reader got it.
        }
    }
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        TheTerminal.aborting = true;
        return false;
    }
    return (watched[0].revents & POLLIN) != 0;
}

// Reads what input is there without waiting. The terminal gone counts as Esc.
void read_available_input() {
    for (;;) {
        pollfd watched = {STDIN_FILENO, POLLIN, 0};
        if (poll(&watched, 1, 0) <= 0) {
            return;
        }
        if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            TheTerminal.aborting = true;
            return;
        }
        uint8_t bytes[256];
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            TheTerminal.aborting = true;
            return;
        }
        std::vector<uint8_t>& input = TheTerminal.input;
        input.insert(input.end(), bytes, bytes + got);
        input.erase(input.begin(),
                    input.begin() + long(input_noise_length(input.data(), input.size())));
        clock_gettime(CLOCK_MONOTONIC, &TheTerminal.input_time);
    }
}

uint8_t linux_console_shift_byte() {
    char shift_state = kTioclinuxGetShiftState;
    char leds = 0;
    if (ioctl(STDIN_FILENO, TIOCLINUX, &shift_state) != 0) {
        shift_state = 0;
    }
    if (ioctl(STDIN_FILENO, KDGKBLED, &leds) != 0) {
        leds = 0;
    }
    return console_shift_byte(uint8_t(shift_state), leds & 0x07);
}

// A key the keyboard gave: queued, or while the window is too small dropped, an
// unmodified Esc then ending the run.
void accept_key(BiosKey key) {
    if (!key.is_key) {
        return;
    }
    if (TheTerminal.too_small) {
        if (key.word == kEscKeyWord && key.shift_byte == 0) {
            TheTerminal.aborting = true;
        }
        return;
    }
    TheTerminal.keys.push_back(QueuedKey{key.word, key.shift_byte});
}

void settle_keyboard_protocol(KeyboardQuery next);

// Decodes the buffered input into keys. With `complete`, an unfinished sequence is
// decoded as far as it goes.
void decode_input(bool complete) {
    size_t used = 0;
    while (used < TheTerminal.input.size()) {
        const DecodedInput decoded =
            decode_key(TheTerminal.input.data() + used, TheTerminal.input.size() - used, complete);
        if (decoded.length == 0) {
            break;
        }
        const uint8_t* sequence = TheTerminal.input.data() + used;
        used += decoded.length;
        if (!decoded.has_event) {
            settle_keyboard_protocol(
                after_answer(TheTerminal.query, query_answer_of(sequence, decoded.length)));
            continue;
        }
        const KeyEvent& event = decoded.event;
        BiosKey key = apply_key_event(TheTerminal.keyboard, event);
        if (TheTerminal.linux_console && event.action != KeyAction::kRelease) {
            const uint8_t shift_byte =
                combine_console_shift_byte(key.shift_byte, linux_console_shift_byte());
            const uint16_t word = bios_key_word(event.key, shift_byte);
            key = BiosKey{word != 0, word, shift_byte};
        }
        accept_key(key);
    }
    TheTerminal.input.erase(TheTerminal.input.begin(), TheTerminal.input.begin() + long(used));
}

// Reads and decodes what has arrived, without waiting.
void poll_keyboard() {
    read_available_input();
    decode_input(false);
    const std::vector<uint8_t>& input = TheTerminal.input;
    if (!input.empty() && milliseconds_since(TheTerminal.input_time) >= kEscapeDelayMs &&
        !holds_answer_start(TheTerminal.query, input.data(), input.size())) {
        decode_input(true);
    }
    settle_keyboard_protocol(
        after_time(TheTerminal.query, milliseconds_since(TheTerminal.query_time)));
}

// How long a wait for input may last, in milliseconds (-1: no limit): until the Esc delay
// ends for input waiting to be decoded, and until the keyboard query's answers are given up.
int input_wait_limit_ms() {
    const int escape_left = TheTerminal.input.empty() ? -1 : kEscapeDelayMs;
    const int query_left =
        query_wait_left_ms(TheTerminal.query, milliseconds_since(TheTerminal.query_time));
    if (escape_left < 0 || (query_left >= 0 && query_left < escape_left)) {
        return query_left;
    }
    return escape_left;
}

bool window_is_large_enough() {
    winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return true;  // a terminal that does not tell its size is taken as large enough
    }
    return size.ws_col >= kRenderColumns && size.ws_row >= kRenderRows;
}

// The notice shown instead of the screen while the window is too small: short lines,
// each cut to the window's width and only as many as it has rows.
void show_too_small_notice() {
    winsize size = {};
    ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
    const std::string lines[] = {
        "qmk needs a window of at least 80x25.",
        "Now " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
            ": make it larger to go on,",
        "or press Esc to leave without changes.",
    };
    std::string out = "\x1b[?25l\x1b[0m\x1b[2J";
    for (int row = 0; row < 3 && row < size.ws_row; ++row) {
        append_cursor_move(out, row, 0);
        out += lines[row].substr(0, size.ws_col);
    }
    write_text(out);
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

// After a window change: the notice when too small, a full redraw once large enough.
void handle_window_change() {
    if (!window_changed) {
        return;
    }
    window_changed = 0;
    TheTerminal.too_small = !window_is_large_enough();
    TheTerminal.shown_valid = false;
    if (TheTerminal.aborting) {
        return;
    }
    if (TheTerminal.too_small) {
        TheTerminal.keys.clear();
        show_too_small_notice();
    } else {
        draw_wanted_screen();
    }
}

enum class KeyboardMode {
    kUnchanged,  // before the keyboard modes are set
    kKitty,      // kitty keyboard protocol flags pushed
    kLegacy,     // metaSendsEscape, modifyOtherKeys and the application keypad set
};

// The bytes that set the keyboard modes, in the alternate screen.
const char* keyboard_mode_bytes(KeyboardMode mode) {
    switch (mode) {
        case KeyboardMode::kKitty:
            return kKittyPushFlags;
        case KeyboardMode::kLegacy:
            // Alt+key as ESC key, Ctrl and Alt combinations as CSI 27 ; m ; code ~, keypad
            // keys as ESC O x.
            return "\x1b[?1036s\x1b[?1036h\x1b[>4;2m\x1b=";
        case KeyboardMode::kUnchanged:
            break;
    }
    return "";
}

// Makes the bytes that undo the session's modes, in order: the keyboard modes while still on
// the alternate screen, colours, cursor, then back to the main screen; and the bytes that set
// them again. Both ready for the signal handlers.
void prepare_mode_bytes(KeyboardMode mode) {
    std::string restore;
    if (mode == KeyboardMode::kKitty) {
        restore += "\x1b[<u";
    } else if (mode == KeyboardMode::kLegacy) {
        restore += "\x1b>\x1b[>4m\x1b[?1036r";
    }
    restore += "\x1b[0m\x1b[?25h\x1b[?1049l";
    const std::string enter = std::string("\x1b[?1049h") + keyboard_mode_bytes(mode);
    restore_armed = 0;
    memcpy(restore_bytes, restore.data(), restore.size());
    restore_length = restore.size();
    memcpy(enter_bytes, enter.data(), enter.size());
    enter_length = enter.size();
    restore_armed = 1;
}

// Sets the keyboard modes of `mode` now, and makes them the ones undone on every way out.
void set_keyboard_mode(KeyboardMode mode) {
    TheTerminal.kitty = mode == KeyboardMode::kKitty;
    prepare_mode_bytes(mode);
    write_text(keyboard_mode_bytes(mode));
}

// Takes the state of the keyboard query as the answers (or the time) left it: once decided,
// the decided protocol's modes are set, once.
void settle_keyboard_protocol(KeyboardQuery next) {
    const bool decided = TheTerminal.query.protocol == KeyboardProtocol::kUndecided &&
                         next.protocol != KeyboardProtocol::kUndecided;
    TheTerminal.query = next;
    if (decided) {
        set_keyboard_mode(next.protocol == KeyboardProtocol::kKitty ? KeyboardMode::kKitty
                                                                    : KeyboardMode::kLegacy);
    }
}

}  // namespace

const char* pc_open_console() {
    if (TheTerminal.open) {
        return nullptr;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return "qmk: not a terminal";
    }
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) {
        return "qmk: not a terminal";
    }
    if (pipe2(TheTerminal.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return "qmk: cannot watch the terminal";
    }
    restore_modes = modes;
    prepare_mode_bytes(KeyboardMode::kUnchanged);
    install_handlers();

    // Raw input: bytes as they come, no signals, flow control or literal-next from the
    // keyboard (Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+Z are keys); no output processing.
    termios raw = modes;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw_modes = raw;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    TheTerminal.open = true;

    // The keyboard modes follow when the answers to the query come (decode_input); the
    // first frame does not wait for them.
    TheTerminal.input.clear();
    TheTerminal.kitty = false;
    write_text(std::string("\x1b[?1049h") + kKeyboardQuery);
    TheTerminal.query = keyboard_query_sent();
    clock_gettime(CLOCK_MONOTONIC, &TheTerminal.query_time);
    char shift_state = kTioclinuxGetShiftState;
    TheTerminal.linux_console = ioctl(STDIN_FILENO, TIOCLINUX, &shift_state) == 0;
    TheTerminal.depth = colour_depth_from(getenv("COLORTERM"), getenv("TERM"));
    TheTerminal.too_small = !window_is_large_enough();
    TheTerminal.bell_armed = true;
    if (TheTerminal.too_small) {
        show_too_small_notice();
    }
    return nullptr;
}

void pc_close_console() {
    if (!TheTerminal.open) {
        return;
    }
    // Answers to the keyboard query still on their way are read here, not left for the shell
    // to take as typed text.
    while (!TheTerminal.aborting && TheTerminal.query.protocol == KeyboardProtocol::kUndecided) {
        wait_for_input(input_wait_limit_ms());
        poll_keyboard();
    }
    TheTerminal.open = false;
    restore_armed = 0;
    write_all(restore_bytes, restore_length);
    if (TheTerminal.kitty) {
        // Lets the release events of the last key, sent before the terminal saw the flags
        // popped, arrive and be discarded with the rest of the unread input.
        tcdrain(STDOUT_FILENO);
        timespec pause = {0, kReleaseSettleMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &restore_modes);
    remove_handlers();
    close(TheTerminal.wake_pipe[0]);
    close(TheTerminal.wake_pipe[1]);
}

uint16_t pc_equipment_list() {
    return kColourEquipment;
}

PcEgaInformation pc_ega_information() {
    return kEgaAnswer;
}

void pc_set_cursor(uint8_t row, uint8_t column) {
    TheTerminal.cursor_row = row < kRenderRows ? row : kRenderRows - 1;
    TheTerminal.cursor_column = column < kRenderColumns ? column : kRenderColumns - 1;
    if (!TheTerminal.open || TheTerminal.too_small || TheTerminal.aborting) {
        return;
    }
    std::string out;
    append_cursor_move(out, TheTerminal.cursor_row, TheTerminal.cursor_column);
    write_text(out);
}

uint8_t pc_in(uint16_t port) {
    if (port == kSpeakerControlPort) {
        return TheTerminal.port_61;
    }
    if (port == kCgaStatusPort) {
        return kRetraceStatus;
    }
    return 0xFF;
}

void pc_out(uint16_t port, uint8_t value) {
    if (port != kSpeakerControlPort) {
        return;
    }
    const bool sounding = (value & kSpeakerBits) == kSpeakerBits;
    const bool was_sounding = (TheTerminal.port_61 & kSpeakerBits) == kSpeakerBits;
    TheTerminal.port_61 = value;
    if (sounding && !was_sounding && TheTerminal.bell_armed && TheTerminal.open) {
        TheTerminal.bell_armed = false;
        write_all("\a", 1);
    }
}

void pc_copy_to_display(uint16_t, const uint8_t* bytes, uint16_t count) {
    const size_t length = count < kRenderBytes ? count : kRenderBytes;
    memcpy(TheTerminal.wanted, bytes, length);
    TheTerminal.has_wanted = true;
    if (!TheTerminal.open) {
        return;
    }
    handle_window_change();
    draw_wanted_screen();
}

bool pc_key_waiting() {
    if (!TheTerminal.open) {
        return false;
    }
    handle_window_change();
    poll_keyboard();
    handle_window_change();
    return !TheTerminal.aborting && !TheTerminal.keys.empty();
}

uint16_t pc_read_key() {
    for (;;) {
        if (!TheTerminal.open || TheTerminal.aborting) {
            TheTerminal.shift_byte = 0;
            return kEscKeyWord;
        }
        handle_window_change();
        poll_keyboard();
        handle_window_change();
        if (TheTerminal.aborting) {
            continue;
        }
        if (!TheTerminal.keys.empty()) {
            const QueuedKey key = TheTerminal.keys.front();
            TheTerminal.keys.pop_front();
            TheTerminal.shift_byte = key.shift_byte;
            TheTerminal.bell_armed = true;
            return key.word;
        }
        wait_for_input(input_wait_limit_ms());
    }
}

uint8_t pc_shift_byte() {
    return TheTerminal.shift_byte;
}

void pc_interrupts_off() {}

void pc_interrupts_on() {}

void pc_delay_loop(uint16_t iterations) {
    timespec pause = {0, long(iterations) * kDelayLoopTurnNs};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
