// Key events from the page to BIOS key words: events are taken from the page's queue in
// order, each applied to the one KeyboardState, and the key words they give wait here until
// read. Invariant: the words wait in the order of their events.
#include "console/web/page_keys.h"

#include <emscripten/emscripten.h>

#include "console/pc_keyboard.h"

// The page's next key event, packed as page_keys.h says, or -1 when none is waiting.
EM_JS(int, page_take_key_event, (), { return Module.page.takeKeyEvent(); });
// Returns once the page has a key event waiting; the page keeps drawing and running meanwhile.
EM_ASYNC_JS(void, page_wait_key_event, (), { await Module.page.keyEventArrival(); });

namespace {

// Room for the words of keys typed ahead; a PC's buffer holds 15, and more are dropped.
constexpr uint8_t kWaitingRoom = 16;

struct WaitingKeys {
    BiosKey keys[kWaitingRoom];
    uint8_t first;  // 0 to kWaitingRoom - 1
    uint8_t count;  // 0 to kWaitingRoom
};

KeyboardState keyboard_state = {false, false, 0};
WaitingKeys waiting = {{}, 0, 0};
uint8_t shift_byte_read = 0;

// Applies every event the page has waiting.
void take_page_events() {
    for (int packed = page_take_key_event(); packed >= 0; packed = page_take_key_event()) {
        const KeyEvent event = {uint8_t((packed >> kPackedKeyShift) & kPackedFieldMask),
                                uint8_t((packed >> kPackedModifiersShift) & kPackedFieldMask),
                                KeyAction((packed >> kPackedActionShift) & kPackedFieldMask)};
        const bool enhanced = ((packed >> kPackedEnhancedShift) & 1) != 0;
        const BiosKey key = enhanced ? apply_enhanced_key_event(keyboard_state, event)
                                     : apply_key_event(keyboard_state, event);
        if (key.is_key && waiting.count < kWaitingRoom) {
            waiting.keys[(waiting.first + waiting.count) % kWaitingRoom] = key;
            ++waiting.count;
        }
    }
}

}  // namespace

bool page_key_waiting() {
    take_page_events();
    return waiting.count > 0;
}

uint16_t page_read_key() {
    for (take_page_events(); waiting.count == 0; take_page_events()) {
        page_wait_key_event();
    }
    const BiosKey key = waiting.keys[waiting.first];
    waiting.first = uint8_t((waiting.first + 1) % kWaitingRoom);
    --waiting.count;
    shift_byte_read = key.shift_byte;
    return key.word;
}

uint8_t page_shift_byte() {
    return shift_byte_read;
}
