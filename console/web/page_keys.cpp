// Key events from the page to BIOS key words: events are taken from the page's queue in
// order, each applied to the one KeyboardState, and the key words they give typed ahead until
// read.
#include "console/web/page_keys.h"

#include <emscripten/emscripten.h>

#include "console/pc_keyboard.h"
#include "console/type_ahead.h"

// The page's next key event, packed as page_keys.h says, kLostKeyboard where the page lost
// the keyboard since the events before it, or kNoKeyEvent when none is waiting.
EM_JS(int, page_take_key_event, (), { return Module.page.takeKeyEvent(); });
// Returns once the page has a key event waiting; the page keeps drawing and running meanwhile.
EM_ASYNC_JS(void, page_wait_key_event, (), { await Module.page.keyEventArrival(); });

namespace {

KeyboardState keyboard_state = {};
TypeAhead type_ahead = {};

// Applies every event the page has waiting.
void take_page_events() {
    for (int packed = page_take_key_event(); packed != kNoKeyEvent;
         packed = page_take_key_event()) {
        if (packed == kLostKeyboard) {
            release_all_keys(keyboard_state);
            continue;
        }
        const KeyEvent event = {uint8_t((packed >> kPackedKeyShift) & kPackedFieldMask),
                                uint8_t((packed >> kPackedModifiersShift) & kPackedFieldMask),
                                KeyAction((packed >> kPackedActionShift) & kPackedFieldMask)};
        type_ahead_put(type_ahead, apply_key_event(keyboard_state, event).key);
    }
}

}  // namespace

bool page_key_waiting() {
    take_page_events();
    return type_ahead_waiting(type_ahead);
}

uint16_t page_read_key() {
    for (take_page_events(); !type_ahead_waiting(type_ahead); take_page_events()) {
        page_wait_key_event();
    }
    return type_ahead_take(type_ahead);
}

uint8_t page_shift_byte() {
    return type_ahead.shift_byte_read;
}
