// From a virtual console's key codes to queued key words, and the console's keyboard taken
// and given back.
#include "console/linux/vt/console_session.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "console/linux/control_sequences.h"
#include "console/linux/input_wait.h"
#include "console/linux/key_queue.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/signals.h"
#include "console/linux/vt/console_keyboard.h"
#include "console/linux/vt/virtual_console.h"

namespace {

// The PC keyboard as qmk keeps it on the console, while the console's keyboard is taken.
ConsoleKeyboard console_keyboard = {};

// Decodes the pending input's key codes as far as they go (decode_medium_raw's `complete`),
// applying each to the keyboard state and queuing its key; the console's locks follow.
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
        const ConsoleKeyResult result =
            apply_console_key(console_keyboard, code.code, code.pressed);
        if (result.locks_changed) {
            set_console_locks(console_keyboard.locks);
        }
        queue_key(result.key);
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
    console_keyboard = ConsoleKeyboard{};
    console_keyboard.locks = locks;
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
