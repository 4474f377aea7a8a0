// A terminal's bytes as the session's keyboard, and the terminal's start and end.
#include "console/linux/terminal/terminal_keys.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "console/linux/control_sequences.h"
#include "console/linux/output.h"
#include "console/linux/session_state.h"
#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/keyboard_modes.h"
#include "console/linux/terminal/layout_sources.h"
#include "console/linux/terminal/terminal_state.h"
#include "console/linux/timers.h"
#include "runtime/posix/retry_interrupted.h"

namespace {

// How long the end waits for key releases still on their way, in milliseconds.
constexpr long kReleaseSettleMs = 30;

}  // namespace

void start_terminal_keyboard(bool on_virtual_console) {
    // The layout is chosen before any byte is read, so decoding maps characters through it from
    // the first key.
    terminal_state.layout = chosen_layout(on_virtual_console).layout;
    session_state.keyboard = kTerminalKeyboardStart;
    // The alternate screen and the query go out in one write. The query state and its time stamp
    // are set only afterwards, so the wait for answers counts from the send.
    write_text(kEnterAlternateScreen + keyboard_query_bytes());
    terminal_state.query = keyboard_query_sent();
    clock_gettime(CLOCK_MONOTONIC, &terminal_state.query_time);
    set_colour_depth(colour_depth_from(getenv("COLORTERM"), getenv("TERM")));
}

size_t decode_terminal_keys(const uint8_t* bytes, size_t length, bool complete,
                            std::vector<KeyboardInput>& out) {
    // Kitty decoding applies only once the query has settled on that protocol. While the protocol
    // is undecided, bytes decode as if it were off.
    return decode_terminal_input(bytes, length, complete, terminal_state.layout, out,
                                 terminal_state.query.protocol == KeyboardProtocol::kKitty);
}

bool holds_query_answer(const uint8_t* bytes, size_t length) {
    return holds_answer_start(terminal_state.query, bytes, length);
}

void take_query_answer(uint8_t answer) {
    settle_keyboard_protocol(after_answer(terminal_state.query, QueryAnswer(answer)));
}

void settle_query_by_time() {
    settle_keyboard_protocol(
        after_time(terminal_state.query, milliseconds_since(terminal_state.query_time)));
}

int terminal_wait_limit_ms() {
    const int escape_left = pending_input_wait_ms();
    const int query_left =
        query_wait_left_ms(terminal_state.query, milliseconds_since(terminal_state.query_time));
    // Takes whichever limit ends first, with -1 meaning no limit. Esc 25 and query 10 gives 10;
    // Esc -1 and query 40 gives 40; both -1 gives -1.
    if (escape_left < 0 || (query_left >= 0 && query_left < escape_left)) {
        return query_left;
    }
    return escape_left;
}

bool awaiting_query_answers() {
    // Stays true until an answer, or the query's time running out, settles the protocol.
    return terminal_state.query.protocol == KeyboardProtocol::kUndecided;
}

void let_last_releases_settle() {
    const KeyboardProtocolRow* modes = protocol_row(terminal_state.query.protocol);
    // Only protocols whose row reports key places get this wait. tcdrain holds until the restore
    // bytes have been sent, then 30 ms lets late releases arrive.
    if (modes != nullptr && modes->reports_places) {
        retry_interrupted([] { return tcdrain(STDOUT_FILENO); });
        sleep_milliseconds(kReleaseSettleMs);
    }
}
