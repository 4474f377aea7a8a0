// The WriteReport of one step of the Write on Linux: complete, or failed with the file the
// reason is about and the reason. Every step of the sequence returns one; the first failed
// one ends the Write.
#pragma once

#include <string.h>

#include "runtime/system.h"

inline WriteReport write_complete() {
    return WriteReport{kWriteComplete, nullptr, nullptr, false};
}

// `file` and `reason` must stay valid to the end of the run (static storage).
inline WriteReport write_failed(WriteFailure failure, const char* file, const char* reason) {
    return WriteReport{failure, file, reason, false};
}

// The reason is the system's text for the error number `error`.
inline WriteReport write_failed_with(WriteFailure failure, const char* file, int error) {
    return write_failed(failure, file, strerror(error));
}

inline bool write_ok(const WriteReport& report) {
    return report.failure == kWriteComplete;
}
