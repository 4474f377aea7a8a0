// From a terminal's pending bytes to typed-ahead key words, and the terminal's start and end.
#include "console/linux/terminal/terminal_keys.h"

#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/linux/control_sequences.h"
#include "console/linux/input_wait.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/keyboard_modes.h"
#include "console/linux/terminal/layout_sources.h"
#include "console/linux/timers.h"
#include "console/linux/window_size.h"
#include "runtime/posix/retry_interrupted.h"

namespace {

// How long the end waits for key releases still on their way, in milliseconds.
constexpr long kReleaseSettleMs = 30;

// Answers settle the keyboard protocol, events are keys; where a shift-byte source is set
// it gives each key's modifiers and locks.
void decode_input(bool complete) {
    std::vector<TerminalInput> inputs;
    std::vector<uint8_t>& pending = session_state.input;
    const size_t used = decode_terminal_input(pending.data(), pending.size(), complete,
                                              terminal_state.layout, inputs);
    for (const TerminalInput& input : inputs) {
        if (!input.has_event) {
            settle_keyboard_protocol(after_answer(terminal_state.query, input.answer));
            continue;
        }
        const KeyEvent& event = input.event;
        BiosKey key = apply_key_event(session_state.keyboard, event).key;
        if (terminal_state.shift_byte_source && event.action != KeyAction::kRelease) {
            const uint8_t shift_byte = terminal_state.shift_byte_source(key.shift_byte);
            const uint16_t word = bios_key_word(event.key, shift_byte);
            key = BiosKey{word != 0, word, shift_byte};
        }
        type_session_key(key);
    }
    pending.erase(pending.begin(), pending.begin() + long(used));
}

// The pending input is the start of an answer to the keyboard query still on its way.
bool holds_answer_on_its_way() {
    const std::vector<uint8_t>& input = session_state.input;
    return holds_answer_start(terminal_state.query, input.data(), input.size());
}

}  // namespace

void start_terminal_keyboard(bool on_virtual_console, ShiftByteSource shift_byte_source) {
    terminal_state.layout = chosen_layout(on_virtual_console).layout;
    session_state.keyboard = kTerminalKeyboardStart;
    write_text(kEnterAlternateScreen + keyboard_query_bytes());
    terminal_state.query = keyboard_query_sent();
    clock_gettime(CLOCK_MONOTONIC, &terminal_state.query_time);
    terminal_state.shift_byte_source = shift_byte_source;
    set_colour_depth(colour_depth_from(getenv("COLORTERM"), getenv("TERM")));
}

void poll_terminal_keys() {
    decode_pending_input(decode_input, holds_answer_on_its_way);
    settle_keyboard_protocol(
        after_time(terminal_state.query, milliseconds_since(terminal_state.query_time)));
}

int terminal_wait_limit_ms() {
    const int escape_left = pending_input_wait_ms();
    const int query_left =
        query_wait_left_ms(terminal_state.query, milliseconds_since(terminal_state.query_time));
    if (escape_left < 0 || (query_left >= 0 && query_left < escape_left)) {
        return query_left;
    }
    return escape_left;
}

void read_last_query_answers() {
    while (!session_state.aborting &&
           terminal_state.query.protocol == KeyboardProtocol::kUndecided) {
        wait_for_input(terminal_wait_limit_ms());
        read_available_input(input_noise_length);
        poll_terminal_keys();
    }
}

void let_last_releases_settle() {
    const KeyboardProtocolRow* modes = protocol_row(terminal_state.query.protocol);
    if (modes != nullptr && modes->reports_places) {
        retry_interrupted([] { return tcdrain(STDOUT_FILENO); });
        sleep_milliseconds(kReleaseSettleMs);
    }
}
