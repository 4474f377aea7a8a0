// Keyboard-mode bytes.
#include "console/linux/terminal/keyboard_modes.h"

#include <string>

#include "console/linux/output.h"
#include "console/linux/signals.h"
#include "console/linux/terminal/terminal_state.h"
#include "console/linux/terminal/win32_input.h"

namespace {

// Kitty keyboard protocol flags: disambiguate (1), report event types (2), report alternate
// keys (4: the base-layout key, the key's place, with each key code that differs from it),
// report all keys as escape codes (8).
constexpr char kKittyPushFlags[] = "\x1b[>15u";

// The bytes that set the keyboard modes, in the alternate screen.
const char* keyboard_mode_bytes(KeyboardMode mode) {
    switch (mode) {
        case KeyboardMode::kKitty:
            return kKittyPushFlags;
        case KeyboardMode::kLegacy:
            // Alt+key as ESC key, Ctrl and Alt combinations as CSI 27 ; m ; code ~, keypad
            // keys as ESC O x.
            return "\x1b[?1036s\x1b[?1036h\x1b[>4;2m\x1b=";
        case KeyboardMode::kWin32:
            return kWin32InputModeSet;
        case KeyboardMode::kUnchanged:
            break;
    }
    return "";
}

// Sets the keyboard modes of `mode` now, and makes them the ones undone on every way out.
void set_keyboard_mode(KeyboardMode mode) {
    terminal_state.kitty = mode == KeyboardMode::kKitty;
    terminal_state.win32_input = mode == KeyboardMode::kWin32;
    prepare_mode_bytes(mode);
    write_text(keyboard_mode_bytes(mode));
}

// The keyboard modes a decided protocol is read with.
KeyboardMode mode_of(KeyboardProtocol protocol) {
    switch (protocol) {
        case KeyboardProtocol::kKitty:
            return KeyboardMode::kKitty;
        case KeyboardProtocol::kWin32:
            return KeyboardMode::kWin32;
        case KeyboardProtocol::kNotAsked:
        case KeyboardProtocol::kUndecided:
        case KeyboardProtocol::kLegacy:
            break;
    }
    return KeyboardMode::kLegacy;
}

}  // namespace

void prepare_mode_bytes(KeyboardMode mode) {
    std::string restore;
    if (mode == KeyboardMode::kKitty) {
        restore += "\x1b[<u";
    } else if (mode == KeyboardMode::kWin32) {
        restore += kWin32InputModeReset;
    } else if (mode == KeyboardMode::kLegacy) {
        restore += "\x1b>\x1b[>4m\x1b[?1036r";
    }
    restore += "\x1b[0m\x1b[?25h\x1b[?1049l";
    const std::string enter = std::string("\x1b[?1049h") + keyboard_mode_bytes(mode);
    arm_terminal_restore(restore.data(), restore.size(), enter.data(), enter.size());
}

void settle_keyboard_protocol(KeyboardQuery next) {
    const bool decided = terminal_state.query.protocol == KeyboardProtocol::kUndecided &&
                         next.protocol != KeyboardProtocol::kUndecided;
    terminal_state.query = next;
    if (decided) {
        set_keyboard_mode(mode_of(next.protocol));
    }
}
