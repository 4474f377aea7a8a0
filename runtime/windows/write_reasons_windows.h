// The reasons the Write on Windows gives of its own, beside those of runtime/write_reasons.h
// and the system's words (FormatMessageW).
#pragma once

// The file has the read-only attribute: it may not be replaced or renamed over.
constexpr char kReadOnlyReason[] = "marked read-only";
// Another program has the file open and does not share it (a sharing violation).
constexpr char kInUseReason[] = "in use by another program";
