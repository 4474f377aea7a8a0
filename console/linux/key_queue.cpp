// Queuing the keys.
#include "console/linux/key_queue.h"

#include "console/linux/session_state.h"

void queue_key(BiosKey key) {
    if (!key.is_key) {
        return;
    }
    if (session_state.too_small) {
        // Only Esc with a shift byte of exactly zero ends the run here; any modifier or lock bit
        // keeps it from doing so.
        if (key.word == kEscKeyWord && key.shift_byte == 0) {
            session_state.aborting = true;
        }
        return;
    }
    session_state.keys.push_back(QueuedKey{key.word, key.shift_byte});
}
