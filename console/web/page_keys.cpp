// The page's key events as the emulated PC's keys (console/hosted_pc's host_ key calls): events
// are taken from the page's queue in order, each applied to the page's KeyboardState, and the
// key words they give typed ahead into the PC's buffer; a read with none waiting waits for the
// page's next event, the page drawing and running meanwhile.
#include "console/web/page_keys.h"

#include <emscripten/emscripten.h>

#include "console/alt_gr.h"
#include "console/hosted_pc.h"
#include "console/pc_keyboard.h"

// The page's next key event, packed as page_keys.h says, kLostKeyboard where the page lost
// the keyboard since the events before it, or kNoKeyEvent when none is waiting.
EM_JS(int, page_take_key_event, (), { return Module.page.takeKeyEvent(); });
// Returns once the page has a key event waiting; the page keeps drawing and running meanwhile.
EM_ASYNC_JS(void, page_wait_key_event, (), { await Module.page.keyEventArrival(); });

namespace {

KeyboardState keyboard_state = {};

}  // namespace

// Keys can always come: the page is the program's for the run.
bool host_take_keys() {
    for (int packed = page_take_key_event(); packed != kNoKeyEvent;
         packed = page_take_key_event()) {
        if (packed == kLostKeyboard) {
            release_all_keys(keyboard_state);
            continue;
        }
        const uint8_t modifiers = uint8_t((packed >> kPackedModifiersShift) & kPackedFieldMask);
        const bool alt_graph = (packed >> kPackedAltGraphShift & 1) != 0;
        const KeyEvent event = {uint8_t((packed >> kPackedKeyShift) & kPackedFieldMask),
                                modifiers_with_alt_gr(modifiers, alt_graph, false),
                                uint8_t((packed >> kPackedActionShift) & kPackedFieldMask)};
        type_ahead_put(hosted_type_ahead, apply_key_event(keyboard_state, event).key);
    }
    return true;
}

void host_wait_event() {
    page_wait_key_event();
}

void host_key_read() {}
