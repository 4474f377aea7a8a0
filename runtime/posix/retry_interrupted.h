// System calls that a signal handler interrupted (EINTR) are made again: the one home of
// that loop for the Linux build, the runtime and the console alike.
#pragma once

#include <errno.h>

// Calls `call` until it returns something other than a failure with errno EINTR, and
// returns that. `call` returns a signed result, negative on failure with errno set.
template <typename Call>
auto retry_interrupted(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) {
            return result;
        }
    }
}
