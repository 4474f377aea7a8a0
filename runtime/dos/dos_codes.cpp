// DOS's error codes as reason texts, and the free space from int 21h AH=36h's registers.
#include "runtime/dos/dos_codes.h"

#include "runtime/format.h"

namespace {

struct DosErrorText {
    uint16_t code;
    const char* text;
};

// code, reason text: what DOS 3 to 7 can return to the Write's calls (open, create, read,
// write, seek, commit, close, rename, delete, attributes, date and time), the critical
// errors as the int 24h handler's code makes them (19-31, 34), SHARE's and a network
// redirector's. 83 (failed on a critical error) never reaches a reason: the handler's own
// code takes its place.
const DosErrorText kDosErrorTexts[] = {
    {1, "invalid function"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {12, "invalid access code"},
    {15, "invalid drive"},
    {17, "not the same drive"},
    {19, "write-protected disk"},
    {20, "unknown unit"},
    {21, "drive not ready"},
    {22, "unknown command"},
    {23, "data error"},
    {24, "bad request length"},
    {25, "seek error"},
    {26, "unknown media type"},
    {27, "sector not found"},
    {28, "printer out of paper"},
    {29, "write fault"},
    {30, "read fault"},
    {31, "general failure"},
    {32, "sharing violation"},
    {33, "lock violation"},
    {34, "invalid disk change"},
    {36, "sharing buffer overflow"},
    {50, "network request not supported"},
    {51, "remote computer not listening"},
    {53, "network path not found"},
    {54, "network busy"},
    {55, "network device no longer exists"},
    {57, "network adapter hardware error"},
    {58, "incorrect response from network"},
    {59, "unexpected network error"},
    {64, "network name deleted"},
    {65, "network access denied"},
    {67, "network name not found"},
    {80, "file exists"},
    {82, "cannot make directory entry"},
};

const uint16_t kInvalidDrive = 0xFFFF;

// Critical error codes run from 0 (write-protected) to 0Fh (invalid disk change); 0Ch is a
// general failure. Bit 7 of a direct read's status: the drive did not answer.
const uint8_t kLastCriticalError = 0x0F;
const uint8_t kGeneralFailure = 0x0C;
const uint8_t kNoAnswerStatus = 0x80;

// "DOS error 65535" and its NUL.
char unnamed_reason[16];

}  // namespace

const char* dos_error_reason(uint16_t code) {
    for (unsigned i = 0; i < sizeof kDosErrorTexts / sizeof kDosErrorTexts[0]; ++i) {
        const DosErrorText& entry = kDosErrorTexts[i];
        if (entry.code == code) {
            return entry.text;
        }
    }
    format_text(unnamed_reason, sizeof unnamed_reason, "DOS error %d", int32_t(code));
    return unnamed_reason;
}

uint16_t dos_absolute_read_error(uint16_t ax) {
    const uint8_t code = uint8_t(ax);
    if (code > kLastCriticalError) {
        return ax;
    }
    if (code == kGeneralFailure && (ax >> 8 & kNoAnswerStatus) != 0) {
        return kDosDriveNotReady;
    }
    return uint16_t(kDosCriticalErrorBase + code);
}

int64_t dos_free_bytes(uint16_t sectors_per_cluster, uint16_t free_clusters,
                       uint16_t bytes_per_sector) {
    if (sectors_per_cluster == kInvalidDrive) {
        return -1;
    }
    const uint64_t bytes_per_cluster = uint32_t(sectors_per_cluster) * bytes_per_sector;
    const uint64_t bytes = bytes_per_cluster * free_clusters;
    return bytes > 0xFFFFFFFFu ? int64_t(0xFFFFFFFFu) : int64_t(bytes);
}
