#include "runtime/dos/dos_codes.h"

#include "runtime/format.h"

namespace {

struct DosErrorText {
    uint16_t code;
    const char* text;
};

// code, reason text
const DosErrorText kDosErrorTexts[] = {
    {2, "file not found"},   {3, "path not found"}, {4, "too many open files"},
    {5, "access denied"},    {15, "invalid drive"}, {19, "write-protected disk"},
    {21, "drive not ready"}, {29, "write fault"},   {30, "read fault"},
};

constexpr uint16_t kInvalidDrive = 0xFFFF;

// "DOS error 65535" and its NUL.
char unnamed_reason[16];

}  // namespace

const char* dos_error_reason(uint16_t code) {
    for (const DosErrorText& entry : kDosErrorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    format_text(unnamed_reason, sizeof unnamed_reason, "DOS error %d", int32_t(code));
    return unnamed_reason;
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
