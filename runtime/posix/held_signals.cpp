// Holding signals around the Write; see held_signals.h.
#include "runtime/posix/held_signals.h"

namespace {

// The requests to end the process that release_signals keeps blocked after a failed Write.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void hold_signals(HeldSignals* held) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &held->file_size_before);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGXFSZ);  // ignored instead, so that none stays pending
    // The previous mask is saved in the same call; SIGKILL and SIGSTOP cannot be blocked, and the
    // system leaves them out.
    sigprocmask(SIG_BLOCK, &all, &held->mask_before);
}

void release_signals(const HeldSignals& held, bool write_failed) {
    // The SIGXFSZ action goes back first, while every other signal is still blocked.
    sigaction(SIGXFSZ, &held.file_size_before, nullptr);
    sigset_t mask = held.mask_before;
    if (write_failed) {
        for (const int signal_number : kTerminationSignals) {
            sigaddset(&mask, signal_number);
        }
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}
