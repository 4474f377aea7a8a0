// From a virtual console's key codes to typed-ahead key words, and the console's keyboard
// taken and given back.
#include "console/linux/vt/console_session.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "console/linux/control_sequences.h"
#include "console/linux/input_wait.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/signals.h"
#include "console/linux/vt/console_keyboard.h"
#include "console/linux/vt/virtual_console.h"
#include "console/linux/window_size.h"

namespace {

// Decodes the pending input's key codes as far as they go (decode_medium_raw's `complete`),
// applying each to the keyboard state and typing its key; the console's locks follow.
void decode_input(bool complete) {
    std::vector<uint8_t>& pending = session_state.input;
    size_t used = 0;
    while (used < pending.size()) {
        const ConsoleKeyCode code =
            decode_medium_raw(pending.data() + used, pending.size() - used, complete);
        if (code.length == 0) {
            break;
        }
        used += code.length;
        const KeyEventResult result =
            apply_key_event(session_state.keyboard, console_key_event(code));
        if (result.locks_changed) {
            set_console_locks(session_state.keyboard.locks);
        }
        type_session_key(result.key);
    }
    pending.erase(pending.begin(), pending.begin() + long(used));
}

}  // namespace

bool start_console_keyboard(const termios& found_modes) {
    if (!is_virtual_console(STDIN_FILENO)) {
        return false;
    }
    set_keyboard_hand_back(KeyboardHandBack{give_back_console_keyboard, retake_console_keyboard,
                                            release_console_keyboard});
    uint8_t locks = 0;
    if (!take_console_keyboard(STDIN_FILENO, found_modes, locks)) {
        return false;
    }
    session_state.keyboard = KeyboardState{ModifierReports::kNone, 0, locks, 0, 0};
    // The console has no alternate screen: the editor's screen is cleared, and the screen qmk
    // found is put back where it could be kept (give_back_console_keyboard).
    const std::string restore =
        std::string(kResetAttributes) + kShowCursor + kClearScreen + kCursorHome;
    arm_terminal_restore(restore.data(), restore.size(), "", 0);
    set_colour_depth(ColourDepth::kVirtualConsole);
    return true;
}

void poll_console_keys() {
    decode_pending_input(decode_input, nullptr);
}

void end_console_keyboard() {
    release_console_keyboard();
}
