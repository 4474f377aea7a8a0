// The input wait and the wake pipe.
#include "console/linux/terminal/input_wait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/session_state.h"

bool open_wake_pipe() {
    // With both ends non-blocking, a full pipe makes the handler's write fail at once, and
    // draining an empty pipe returns at once.
    return pipe2(terminal_state.wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void close_wake_pipe() {
    close(terminal_state.wake_pipe[0]);
    close(terminal_state.wake_pipe[1]);
}

void wake_input_wait() {
    const char wake = 1;
    // One byte is enough, since the wait only needs the read end to become readable.
    if (write(terminal_state.wake_pipe[1], &wake, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
}

bool wait_for_input(int timeout_ms) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_state.wake_pipe[0], POLLIN, 0}};
    const int ready = poll(watched, 2, timeout_ms);
    // A timeout (0) and a failed poll (-1, such as one cut short by a signal) both count as no
    // input.
    if (ready <= 0) {
        return false;
    }
    if (watched[1].revents & POLLIN) {
        // Up to 16 wake bytes are drained each time, so old wake-ups do not keep later polls
        // ready.
        char drained[16];
        if (read(terminal_state.wake_pipe[0], drained, sizeof drained) < 0) {
            // Nothing to drain: another reader got it.
        }
    }
    // Hang-up and error are checked after draining, and they end the session rather than report
    // input.
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        terminal_state.aborting = true;
        return false;
    }
    return (watched[0].revents & POLLIN) != 0;
}

void read_available_input() {
    for (;;) {
        pollfd watched = {STDIN_FILENO, POLLIN, 0};
        // A zero timeout makes the loop end as soon as nothing more is readable.
        if (poll(&watched, 1, 0) <= 0) {
            return;
        }
        if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            terminal_state.aborting = true;
            return;
        }
        uint8_t bytes[256];
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes is end of file: the terminal is gone.
        if (got <= 0) {
            terminal_state.aborting = true;
            return;
        }
        add_pending_input(terminal_state.input, bytes, size_t(got));
        // The time of the last arrival, which poll_keyboard measures the Esc delay from.
        clock_gettime(CLOCK_MONOTONIC, &terminal_state.input_time);
    }
}
