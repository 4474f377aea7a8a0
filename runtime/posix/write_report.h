// The WriteReport of one step of the Write on Linux: complete, or failed with the file the
// reason is about and the reason. Every step of the sequence returns one; the first failed
// one ends the Write.
#pragma once

#include <string.h>

#include "runtime/system.h"

// The reason is the system's text for the error number `error`.
inline WriteReport write_failed_with(WriteFailure failure, const char* file, int error) {
    return write_failed(failure, file, strerror(error));
}

// Reasons of the Write's own, where no system call failed.
// The name now leads to another file than the one loaded or opened.
constexpr char kOtherFileReason[] = "another file now has the name";
// A file written and flushed does not read back as the bytes written.
constexpr char kReadBackDiffersReason[] = "read back differs from the image written";

inline bool write_ok(const WriteReport& report) {
    return report.failure == kWriteComplete;
}
