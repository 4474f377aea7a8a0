// From pending input to queued key words.
#include "console/linux/terminal/key_queue.h"

#include <vector>

#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/input_wait.h"
#include "console/linux/terminal/keyboard_modes.h"
#include "console/linux/terminal/session_state.h"
#include "console/linux/terminal/timers.h"
#include "console/linux/vt/console_shift_state.h"
#include "console/linux/vt/console_shift_bits.h"
#include "console/linux/vt/virtual_console.h"

namespace {

// The BIOS word of Esc: scan code 0x01 in the high byte, character 0x1B in the low one.
constexpr uint16_t kEscKeyWord = 0x011B;

void accept_key(BiosKey key) {
    if (!key.is_key) {
        return;
    }
    if (terminal_state.too_small) {
        // While the window is too small, an Esc with shift byte 0 ends the run; every other key,
        // including Shift+Esc, is dropped.
        if (key.word == kEscKeyWord && key.shift_byte == 0) {
            terminal_state.aborting = true;
        }
        return;
    }
    terminal_state.keys.push_back(QueuedKey{key.word, key.shift_byte});
}

// A virtual console's key codes: the keyboard state kept here, its locks shown on the
// console.
size_t accept_key_codes(bool complete) {
    std::vector<ConsoleKeyCode> codes;
    const size_t used = decode_key_code_input(terminal_state.input.data(),
                                              terminal_state.input.size(), complete, codes);
    for (const ConsoleKeyCode& code : codes) {
        // The keyboard state lives in terminal_state, so each code is applied in the order
        // decoded, presses and releases alike.
        const ConsoleKeyResult result =
            apply_console_key(terminal_state.console_keyboard, code.code, code.pressed);
        // The console's lock lights are set only when a code changed a lock.
        if (result.locks_changed) {
            set_console_locks(terminal_state.console_keyboard.locks);
        }
        accept_key(result.key);
    }
    return used;
}

// A terminal's bytes: answers settle the keyboard protocol, events are keys; on a console
// read as characters the console's own shift state joins each key.
size_t accept_terminal_input(bool complete) {
    std::vector<TerminalInput> inputs;
    const size_t used =
        decode_terminal_input(terminal_state.input.data(), terminal_state.input.size(), complete,
                              terminal_state.layout, inputs);
    for (const TerminalInput& input : inputs) {
        // Entries without an event are query answers; after_answer folds each into the query state
        // before the next input is handled.
        if (!input.has_event) {
            settle_keyboard_protocol(after_answer(terminal_state.query, input.answer));
            continue;
        }
        const KeyEvent& event = input.event;
        BiosKey key = apply_key_event(terminal_state.keyboard, event);
        // On a console read as characters, presses and repeats take the console's own shift state:
        // the shift byte is combined with it and the word recomputed, a word of 0 giving no key.
        if (terminal_state.console_without_key_codes && event.action != KeyAction::kRelease) {
            const uint8_t shift_byte =
                combine_console_shift_byte(key.shift_byte, console_shift_state_byte());
            const uint16_t word = bios_key_word(event.key, shift_byte);
            key = BiosKey{word != 0, word, shift_byte};
        }
        accept_key(key);
    }
    return used;
}

void decode_input(bool complete) {
    const size_t used =
        terminal_state.key_codes ? accept_key_codes(complete) : accept_terminal_input(complete);
    // Only the bytes used are erased; an unfinished sequence stays at the front for the next poll.
    terminal_state.input.erase(terminal_state.input.begin(),
                               terminal_state.input.begin() + long(used));
}

}  // namespace

void poll_keyboard() {
    read_available_input();
    decode_input(false);
    const std::vector<uint8_t>& input = terminal_state.input;
    // After the Esc delay since the last arrival, what is left is decoded as complete, unless it
    // could be the start of a query answer, which would otherwise become Esc and Alt keys.
    if (!input.empty() && milliseconds_since(terminal_state.input_time) >= kEscapeDelayMs &&
        !holds_answer_start(terminal_state.query, input.data(), input.size())) {
        decode_input(true);
    }
    // Runs on every poll, so an unanswered query is settled by its elapsed time even with no
    // input.
    settle_keyboard_protocol(
        after_time(terminal_state.query, milliseconds_since(terminal_state.query_time)));
}
