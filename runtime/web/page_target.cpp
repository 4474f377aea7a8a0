// The calls into the page's file interface (web/files.js, through the run's hooks) for the
// target's load and Write.
#include "runtime/web/page_target.h"

#include <emscripten/emscripten.h>

EM_JS(int, page_target_found, (), { return Module.page.target.found() ? 1 : 0; });
EM_JS(double, page_target_size, (), { return Module.page.target.size(); });
// Copies at most `count` bytes. subarray stops at the end of the page's bytes, so a shorter target
// gives its own length, and HEAPU8.set puts the bytes at `buffer` in the program's memory.
EM_JS(int, page_target_copy, (uint8_t * buffer, int count), {
    const bytes = Module.page.target.bytes().subarray(0, count);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});
// stringToUTF8 returns the bytes written without the NUL, so a missing or empty reason gives 0,
// which page_target_failure_reason turns into false.
EM_JS(int, page_target_reason, (char* text, int room), {
    const reason = Module.page.target.loadReason();
    return reason ? stringToUTF8(reason, text, room) : 0;
});
EM_JS(void, page_message, (const char* text), { Module.page.showMessage(UTF8ToString(text)); });
// EM_ASYNC_JS suspends the program until the page's replace promise settles. The image is sliced
// out as a copy of the heap bytes. A missing file or reason is written as an empty string, which
// sys_replace_target treats as none.
EM_ASYNC_JS(int, page_replace,
            (const uint8_t* image, int length, char* file, char* reason, int room), {
                const report =
                    await Module.page.target.replace(HEAPU8.slice(image, image + length));
                stringToUTF8(report.file || "", file, room);
                stringToUTF8(report.reason || "", reason, room);
                return report.failure;
            });

bool page_target_present() {
    return page_target_found() != 0;
}

int64_t page_target_length() {
    return int64_t(page_target_size());
}

int32_t page_target_read(uint8_t* buffer, uint16_t count) {
    return page_target_copy(buffer, count);
}

bool page_target_failure_reason(char* text, uint16_t room) {
    return page_target_reason(text, room) > 0;
}

void page_show_message(const char* text) {
    page_message(text);
}

uint8_t page_replace_target(const uint8_t* image, uint16_t length, char* file, char* reason,
                            uint16_t room) {
    // The page's failure number is narrowed to a byte; sys_replace_target maps any value past the
    // known failures to kWriteWriteFailed.
    return uint8_t(page_replace(image, length, file, reason, room));
}
