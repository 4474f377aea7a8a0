// The WriteReport of one step of the Write on Linux: complete, or failed with the file the
// reason is about and the reason. Every step of the sequence returns one; the first failed
// one ends the Write.
#pragma once

#include <string.h>

#include "runtime/system.h"
#include "runtime/write_reasons.h"

// The reason is the system's text for the error number `error`.
inline WriteReport write_failed_with(WriteFailure failure, const char* file, int error) {
    return write_failed(failure, file, strerror(error));
}

inline bool write_ok(const WriteReport& report) {
    return report.failure == kWriteComplete;
}
