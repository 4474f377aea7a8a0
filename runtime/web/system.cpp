// The operating-system services in the browser, wired to the page's file interface
// (page_target): the target read by the page before the run, messages shown on the page,
// and the page's Write. Chosen at link time for qmk.html.
#include "runtime/system.h"

#include "runtime/web/page_target.h"
#include "target/target_files.h"

namespace {

// The handle of the one file this program opens.
constexpr int kTargetHandle = 0;

// Room for a reason or a file name from the page, in UTF-8 bytes, NUL included.
constexpr uint16_t kTextRoom = 256;

// The one heap block: the target image, whole.
uint8_t arena[kLargestTarget];
bool arena_taken = false;

char load_reason[kTextRoom];
char report_file[kTextRoom];
char report_reason[kTextRoom];

}  // namespace

int sys_open_read(const char*) {
    return page_target_present() ? kTargetHandle : -1;
}

int64_t sys_file_length(int) {
    return page_target_length();
}

int32_t sys_read(int, uint8_t* buffer, uint16_t count) {
    return page_target_read(buffer, count);
}

int sys_close(int) {
    return 0;
}

const char* sys_load_failure_reason() {
    return page_target_failure_reason(load_reason, kTextRoom) ? load_reason : 0;
}

uint8_t* sys_allocate(uint16_t size) {
    if (arena_taken || size > kLargestTarget) {
        return 0;
    }
    arena_taken = true;
    return arena;
}

void sys_write_error(const char* text) {
    page_show_message(text);
}

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    const uint8_t failure =
        page_replace_target(image, length, report_file, report_reason, kTextRoom);
    if (failure == kWriteComplete) {
        return write_complete();
    }
    const WriteFailure named =
        failure < kWriteFailureCount ? WriteFailure(failure) : kWriteWriteFailed;
    return write_failed(named, report_file[0] != 0 ? report_file : 0,
                        report_reason[0] != 0 ? report_reason : 0);
}
