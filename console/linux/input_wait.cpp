// The input wait, the wake pipe and the reading of the pending input.
#include "console/linux/input_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "console/linux/control_sequences.h"
#include "console/linux/session_state.h"
#include "runtime/posix/retry_interrupted.h"

namespace {

// Written by the signal handlers to end a wait: read end, write end.
int wake_pipe[2] = {-1, -1};

}  // namespace

// Non-blocking, so a signal handler's write never stalls on a full pipe; close-on-exec keeps both
// ends out of child programs.
bool open_wake_pipe() {
    return pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void close_wake_pipe() {
    close(wake_pipe[0]);
    close(wake_pipe[1]);
}

void wake_input_wait() {
    const char wake = 1;
    if (write(wake_pipe[1], &wake, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
}

// True only when standard input has bytes; false on timeout, a failed or interrupted poll, a
// wake-up alone, or a hung-up input (which also sets aborting).
bool wait_for_input(int timeout_ms) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = poll(watched, 2, timeout_ms);
    if (ready <= 0) {
        return false;
    }
    // Draining the wake bytes keeps the next wait from returning at once for this wake-up.
    if (watched[1].revents & POLLIN) {
        char drained[16];
        if (read(wake_pipe[0], drained, sizeof drained) < 0) {
            // Nothing to drain: another reader got it.
        }
    }
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        session_state.aborting = true;
        return false;
    }
    return (watched[0].revents & POLLIN) != 0;
}

// Reads until a zero-timeout poll finds nothing, appending each chunk to the pending input,
// dropping the leading bytes noise_length names, and stamping the time of the latest read.
void read_available_input(NoiseLength noise_length) {
    for (;;) {
        pollfd watched = {STDIN_FILENO, POLLIN, 0};
        if (poll(&watched, 1, 0) <= 0) {
            return;
        }
        if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            session_state.aborting = true;
            return;
        }
        uint8_t bytes[256];
        const ssize_t got =
            retry_interrupted([&] { return read(STDIN_FILENO, bytes, sizeof bytes); });
        if (got <= 0) {
            session_state.aborting = true;
            return;
        }
        std::vector<uint8_t>& pending = session_state.input;
        pending.insert(pending.end(), bytes, bytes + got);
        pending.erase(pending.begin(),
                      pending.begin() + long(noise_length(pending.data(), pending.size())));
        clock_gettime(CLOCK_MONOTONIC, &session_state.input_time);
    }
}

// Past the limit, keeps only the tail from the last ESC, or nothing when that tail is itself over
// the limit. With a limit of 4, "abcd ESC x" (6 bytes) drops 4, keeping ESC x.
size_t input_noise_length(const uint8_t* bytes, size_t length) {
    if (length <= kPendingInputLimit) {
        return 0;
    }
    size_t last_escape = length;
    while (last_escape > 0 && bytes[last_escape - 1] != kEscape) {
        --last_escape;
    }
    if (last_escape == 0) {
        return length;  // no ESC at all
    }
    --last_escape;
    return length - last_escape > kPendingInputLimit ? length : last_escape;
}
