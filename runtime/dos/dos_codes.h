// DOS's numbers as the Write needs them: error codes as reason texts, and the free space
// of a drive. Plain computations, no DOS calls: the host's unit tests link them too.
#pragma once

#include <stdint.h>

// DOS error codes the Write may see (int 21h with the carry flag set returns one in AX).
const uint16_t kDosInvalidFunction = 1;  // a function this DOS does not have
const uint16_t kDosFileNotFound = 2;
const uint16_t kDosInvalidDrive = 15;
const uint16_t kDosDriveNotReady = 21;
const uint16_t kDosReadFault = 30;
// A critical error's code (DI low byte in the int 24h handler: 0 write-protected, 2 drive
// not ready, 0Ah write fault, 0Fh invalid disk change...) plus this is the matching DOS error
// code (19, 21, 29, 34...).
const uint16_t kDosCriticalErrorBase = 19;

// The reason for a full disk: a short write, too little free space, a shorter read-back.
const char kDiskFullReason[] = "disk full";
// The reason when the bytes read back differ from the bytes written (or from the file
// they were copied from): DOS's own word for a write that did not take (error 29).
const char kWriteFaultReason[] = "write fault";

// The reason text for DOS error `code`: "access denied", "write-protected disk"... or
// "DOS error N" for a code without a text. The text is in static storage; the "DOS error N"
// one stays valid until the next call.
const char* dos_error_reason(uint16_t code);

// The DOS error code for the AX of a failed direct read (int 25h, int 21h AX=7305h): AL the
// critical error's code, AH the disk's status. A general failure with bit 7 of the status
// set ("no answer from the drive"; FreeDOS, whose AH is the driver's status, sets it on every
// failure: its floppy driver reports a missing disk as a general failure) is a drive that is
// not ready: the read that fails here worked when the target was loaded.
uint16_t dos_absolute_read_error(uint16_t ax);

// Free bytes from int 21h AH=36h: sectors per cluster (AX), free clusters (BX) and bytes per
// sector (CX), their product as a 32-bit count, saturated at 0xFFFFFFFF. -1 when AX is
// FFFFh (invalid drive).
int64_t dos_free_bytes(uint16_t sectors_per_cluster, uint16_t free_clusters,
                       uint16_t bytes_per_sector);
