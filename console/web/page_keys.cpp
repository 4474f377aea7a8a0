// Key events from the page to BIOS key words: events are taken from the page's queue in
// order, each applied to the one KeyboardState, and the key words they give typed ahead until
// read.
#include "console/web/page_keys.h"

#include <emscripten/emscripten.h>

#include "console/pc_keyboard.h"
#include "console/type_ahead.h"

// The page's next key event packed as key | modifiers << 8 | action << 16 (KeyEvent's
// fields), kPageLostKeyboard where the page lost the keyboard since the events before it, or
// -1 when none is waiting.
EM_JS(int, page_take_key_event, (), { return Module.page.takeKeyEvent(); });
// Returns once the page has a key event waiting; the page keeps drawing and running meanwhile.
EM_ASYNC_JS(void, page_wait_key_event, (), { await Module.page.keyEventArrival(); });

namespace {

constexpr int kKeyFieldBits = 8;
constexpr int kActionShift = 16;
constexpr int kFieldMask = 0xFF;
// The page's words for no event waiting, and for a lost keyboard (a blur): every key counts as
// released.
constexpr int kNoPageEvent = -1;
constexpr int kPageLostKeyboard = -2;

KeyboardState keyboard_state = {};
TypeAhead type_ahead = {};

// Applies every event the page has waiting.
void take_page_events() {
    for (int packed = page_take_key_event(); packed != kNoPageEvent;
         packed = page_take_key_event()) {
        if (packed == kPageLostKeyboard) {
            release_all_keys(keyboard_state);
            continue;
        }
        const KeyEvent event = {uint8_t(packed & kFieldMask),
                                uint8_t((packed >> kKeyFieldBits) & kFieldMask),
                                KeyAction((packed >> kActionShift) & kFieldMask)};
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
