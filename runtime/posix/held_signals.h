// Signals held while the Write runs: every blockable signal is blocked and SIGXFSZ is
// ignored (an exceeded file size limit is then a failed write, not a kill), so that no
// request to end the process cuts the sequence short.
#pragma once

#include <signal.h>

// What hold_signals changed, for release_signals to put back.
struct HeldSignals {
    sigset_t mask_before;
    struct sigaction file_size_before;
};

void hold_signals(HeldSignals* held);

// Undoes hold_signals; a held signal then acts. After a failed Write the requests to end
// the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stay held: the run ends with the failure's
// lines right after, and a request taken now would end it before they are printed.
void release_signals(const HeldSignals& held, bool write_failed);
