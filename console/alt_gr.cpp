// The one AltGr rule.
#include "console/alt_gr.h"

#include "console/key_event.h"

uint8_t modifiers_with_alt_gr(uint8_t modifiers, bool alt_gr, bool other_ctrl) {
    if (!alt_gr) {
        return modifiers;
    }
    modifiers = uint8_t(modifiers | kModAlt);
    // Example: Ctrl and Shift with AltGr and no other Ctrl give Alt and Shift, dropping the Ctrl
    // AltGr brought.
    if (!other_ctrl) {
        modifiers = uint8_t(modifiers & ~kModCtrl);
    }
    return modifiers;
}
