// The loop from the pending input to the type-ahead buffer (session_keys.h gives its steps).
#include "console/linux/session_keys.h"

#include "console/hosted_pc.h"
#include "console/linux/session_state.h"
#include "console/linux/timers.h"

namespace {

// Steps 3 to 6 for one decoded input.
void type_input(const SessionKeyboard& keyboard, const KeyboardInput& input) {
    if (!input.has_event) {
        if (keyboard.take_answer != nullptr) {
            keyboard.take_answer(input.answer);
        }
        return;
    }
    KeyEvent events[kMostEventsPerKey] = {input.event};
    const int count = keyboard.events_of != nullptr ? keyboard.events_of(input.event, events) : 1;
    for (int i = 0; i < count; ++i) {
        const KeyEventResult result = apply_key_event(session_state.keyboard, events[i]);
        if (result.locks_changed && keyboard.show_locks != nullptr) {
            keyboard.show_locks(session_state.keyboard.locks);
        }
        type_session_key(result.key);
    }
}

// Step 1's second pass: the Esc delay has passed since the last bytes came, and the keyboard
// does not hold back what is left.
bool rest_is_complete(const SessionKeyboard& keyboard) {
    const std::vector<uint8_t>& pending = session_state.input;
    return !pending.empty() && milliseconds_since(session_state.input_time) >= kEscapeDelayMs &&
           (keyboard.holds_back == nullptr || !keyboard.holds_back(pending.data(), pending.size()));
}

}  // namespace

void type_pending_keys(const SessionKeyboard& keyboard) {
    std::vector<uint8_t>& pending = session_state.input;
    for (bool complete = false;; complete = true) {
        if (complete && !rest_is_complete(keyboard)) {
            break;
        }
        std::vector<KeyboardInput> inputs;
        const size_t used = keyboard.decode(pending.data(), pending.size(), complete, inputs);
        pending.erase(pending.begin(), pending.begin() + long(used));
        for (const KeyboardInput& input : inputs) {
            type_input(keyboard, input);
        }
        if (complete) {
            break;
        }
    }
    if (keyboard.after_keys != nullptr) {
        keyboard.after_keys();
    }
}

void type_session_key(const BiosKey& key) {
    if (!key.is_key) {
        return;
    }
    if (session_state.too_small) {
        // Esc alone leaves, whatever locks are on (they count as modifiers only to the editor).
        if (key.word == kEscKeyWord && (key.shift_byte & ~kLockBits) == 0) {
            session_state.aborting = true;
        }
        return;
    }
    type_ahead_put(hosted_type_ahead, key);
}
