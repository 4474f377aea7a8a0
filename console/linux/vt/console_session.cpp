// A virtual console's key codes as key events, and the console's keyboard taken and given
// back.
#include "console/linux/vt/console_session.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "console/linux/control_sequences.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/signals.h"
#include "console/linux/vt/console_keyboard.h"
#include "console/linux/vt/virtual_console.h"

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

size_t decode_console_keys(const uint8_t* bytes, size_t length, bool complete,
                           std::vector<KeyboardInput>& out) {
    size_t used = 0;
    while (used < length) {
        const ConsoleKeyCode code = decode_medium_raw(bytes + used, length - used, complete);
        if (code.length == 0) {
            break;
        }
        used += code.length;
        out.push_back(KeyboardInput{true, console_key_event(code), 0});
    }
    return used;
}

void end_console_keyboard() {
    release_console_keyboard();
}
