// The session's clocks.
#include "console/linux/timers.h"

#include "console/linux/session_state.h"
#include "runtime/posix/retry_interrupted.h"

// The nanosecond difference may be negative and subtracts from the seconds: from 1.9 s to 2.1 s
// gives 1000 - 800 = 200.
long milliseconds_since(const timespec& then) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

int pending_input_wait_ms() {
    return session_state.input.empty() ? -1 : kEscapeDelayMs;
}

void sleep_microseconds(long microseconds) {
    // Splits the time so that tv_nsec stays below one second: 1500000 gives {1, 500000000}.
    timespec pause = {microseconds / 1000000, microseconds % 1000000 * 1000};
    // nanosleep writes the time still left back into pause, so each retry sleeps only the rest.
    retry_interrupted([&] { return nanosleep(&pause, &pause); });
}

void sleep_milliseconds(long milliseconds) {
    timespec pause = {0, milliseconds * 1000000L};
    retry_interrupted([&] { return nanosleep(&pause, &pause); });
}
