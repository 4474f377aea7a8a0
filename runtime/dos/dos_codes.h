// DOS's numbers as the Write needs them: error codes as reason texts, and the free space
// of a drive. Plain computations, no DOS calls: the host's unit tests link them too.
#pragma once

#include <stdint.h>

// DOS error codes the Write may see (int 21h with the carry flag set returns one in AX).
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosInvalidDrive = 15;
constexpr uint16_t kDosReadFault = 30;
// A critical error's code (DI low byte in the int 24h handler: 0 write-protected, 2 drive
// not ready, 0Ah write fault, 0Fh invalid disk change...) plus this is the matching DOS error
// code (19, 21, 29, 34...).
constexpr uint16_t kDosCriticalErrorBase = 19;

// The reason for a full disk: a short write, too little free space, a shorter read-back.
constexpr char kDiskFullReason[] = "disk full";
// The reason when the bytes read back differ from the bytes written (or from the file
// they were copied from).
constexpr char kReadBackDiffersReason[] = "write fault";

// The reason text for DOS error `code`: "access denied", "write-protected disk"... or
// "DOS error N" for a code without a text. The text is in static storage; the "DOS error N"
// one stays valid until the next call.
const char* dos_error_reason(uint16_t code);

// Free bytes from int 21h AH=36h: sectors per cluster (AX), free clusters (BX) and bytes per
// sector (CX), their product as a 32-bit count, saturated at 0xFFFFFFFF. -1 when AX is
// FFFFh (invalid drive).
int64_t dos_free_bytes(uint16_t sectors_per_cluster, uint16_t free_clusters,
                       uint16_t bytes_per_sector);
