// The session's clocks.
#include "console/linux/terminal/timers.h"

#include <errno.h>

#include "console/linux/terminal/session_state.h"

namespace {

// Time of one turn of the speaker's delay loop, in nanoseconds.
constexpr long kDelayLoopTurnNs = 3900;

}  // namespace

long milliseconds_since(const timespec& then) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are subtracted separately, and the seconds make up for a negative
    // nanosecond part: going from 1.9 s to 2.1 s gives 1000 - 800 = 200.
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

int input_wait_limit_ms() {
    // With no undecoded input there is no Esc delay to wait out.
    const int escape_left = terminal_state.input.empty() ? -1 : kEscapeDelayMs;
    const int query_left =
        query_wait_left_ms(terminal_state.query, milliseconds_since(terminal_state.query_time));
    if (escape_left < 0 || (query_left >= 0 && query_left < escape_left)) {
        return query_left;
    }
    return escape_left;
}

void sleep_delay_loop(uint16_t iterations) {
    // The error signal's 51200 turns give 51200 x 3900 = 199,680,000 ns. Even 65535 turns stay
    // under one second, so tv_nsec stays in range.
    timespec pause = {0, long(iterations) * kDelayLoopTurnNs};
    // An interrupted sleep resumes with the time it had left.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void sleep_milliseconds(long milliseconds) {
    timespec pause = {0, milliseconds * 1000000L};
    nanosleep(&pause, nullptr);
}
