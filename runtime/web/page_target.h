// The target as the page holds it: web/files.js finds QM.EXE (in any case) in the folder or
// file the user gave, reads it before the run starts and replaces it on Write; these calls
// hand its bytes and reports across. Texts come back in UTF-8 (names as the browser gives
// them).
#pragma once

#include <stdint.h>

// True when the page found and read the target.
bool page_target_present();
// The target's length in bytes as the page found it (the whole file, 20000 bytes or not).
int64_t page_target_length();
// Copies up to `count` bytes of the target from its start; the count copied.
int32_t page_target_read(uint8_t* buffer, uint16_t count);
// Why the page could not find or read the target, in the browser's words, copied into
// `text` (room for `room` bytes, NUL included); false when there is no reason to give.
bool page_target_failure_reason(char* text, uint16_t room);

// Shows `text` (lines ending in '\n') where the page shows messages.
void page_show_message(const char* text);

// The page's Write: the target replaced by `length` bytes of `image`, the previous file
// becoming the backup. Returns a WriteFailure value (system.h) and copies the file and the
// reason of a failure into `file` and `reason` (room for `room` bytes each, NUL included).
uint8_t page_replace_target(const uint8_t* image, uint16_t length, char* file, char* reason,
                            uint16_t room);
