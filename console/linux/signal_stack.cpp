// The alternate signal stack.
#include "console/linux/signal_stack.h"

#include <signal.h>

#include <cstdint>

namespace {

// Size of the alternate signal stack in bytes: the handlers write a few hundred bytes
// and restore the terminal modes, far less than this; it is above MINSIGSTKSZ on every
// Linux architecture.
constexpr size_t kSignalStackBytes = 64 * 1024;

alignas(16) uint8_t signal_stack[kSignalStackBytes];
bool signal_stack_set = false;

}  // namespace

bool use_alternate_signal_stack() {
    if (signal_stack_set) {
        return true;
    }
    stack_t stack = {};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    stack.ss_flags = 0;
    signal_stack_set = sigaltstack(&stack, nullptr) == 0;
    return signal_stack_set;
}
