// Keyboard-mode bytes.
#include "console/linux/terminal/keyboard_modes.h"

#include <string>

#include "console/linux/control_sequences.h"
#include "console/linux/output.h"
#include "console/linux/signals.h"
#include "console/linux/terminal/terminal_state.h"

void prepare_mode_bytes(KeyboardProtocol protocol) {
    const KeyboardProtocolRow* row = protocol_row(protocol);
    // The protocol's reset comes first, while still on the alternate screen; the enter bytes run
    // in the opposite order.
    std::string restore = row != nullptr ? row->reset : "";
    restore += kResetAttributes;
    restore += kShowCursor;
    restore += kLeaveAlternateScreen;
    const std::string enter = std::string(kEnterAlternateScreen) + (row != nullptr ? row->set : "");
    arm_terminal_restore(restore.data(), restore.size(), enter.data(), enter.size());
}

void settle_keyboard_protocol(KeyboardQuery next) {
    // Decided only on the step out of kUndecided, so the set bytes are written at most once,
    // whatever calls follow.
    const bool decided = terminal_state.query.protocol == KeyboardProtocol::kUndecided &&
                         next.protocol != KeyboardProtocol::kUndecided;
    terminal_state.query = next;
    if (decided) {
        // The restore bytes are armed before the modes are written, so a signal arriving in
        // between still undoes them.
        prepare_mode_bytes(next.protocol);
        write_text(protocol_row(next.protocol)->set);
    }
}
