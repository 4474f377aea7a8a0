// The operating-system services the program flow needs: reading the target from the
// current directory, the one heap block, standard error and the Write that replaces the
// target.
//
// Each build links exactly one implementation: runtime/posix (Linux), runtime/dos (DOS) or
// runtime/web (the browser page, over web/files.js); the unit tests link the in-memory fake
// (tests/fake_system), the real-file tests runtime/posix itself. Handles are small
// non-negative integers; -1 means failure.
#pragma once

#include <stdint.h>

// Opens an existing regular file for reading only, in binary mode. The file opened here is
// the one sys_replace_target later replaces. `name` is a DOS name: where the system's names
// have case (Linux), the one file whose name answers to it in any case is opened, and none
// when several do.
int sys_open_read(const char* name);
// Length in bytes of an open file, as a signed 64-bit count; -1 on failure.
int64_t sys_file_length(int handle);
// Reads up to `count` bytes; returns the count read, or -1 on failure.
int32_t sys_read(int handle, uint8_t* buffer, uint16_t count);
// Returns 0, or -1 on failure. The handle is gone either way.
int sys_close(int handle);

// Why the last failed sys_open_read, sys_file_length or sys_read failed, in the system's
// words ("Too many open files"), when the system tells and it is not plainly what the
// failure's message says (a missing file for "file not found"); 0 otherwise.
const char* sys_load_failure_reason();

// The one heap block of the run, never freed; 0 when there is no room.
uint8_t* sys_allocate(uint16_t size);

// Writes a text to standard error. Each '\n' in it goes out as the platform's line end.
void sys_write_error(const char* text);

// How a Write ended: complete, or the failure named after the line that opens its report.
// The flow prints that line and then, where the report names a file and a reason, one more
// line "<file>: <reason>".
enum WriteFailure {
    kWriteComplete = 0,
    kWriteRenameFailed,
    kWriteCantOpenFile,
    kWriteWriteFailed,
    kWriteCloseFailed,
    kWriteInUse,
    kWriteChanged,
    kWriteNotConfirmed,
    kWriteDiskChanged,
};

// The line that opens the report of each failure, in the order of WriteFailure.
struct WriteFailureLine {
    uint8_t failure;  // a WriteFailure
    const char* line;
};
const WriteFailureLine kWriteFailureLines[] = {
    {kWriteComplete, ""},
    {kWriteRenameFailed, "rename failed\n"},
    // Also a refused lock, a directory that cannot be opened, a name of the Write's own in
    // the way, and a target that may not be written where it must be updated in place.
    {kWriteCantOpenFile, "QM.EXE: can't open the file\n"},
    // Also a failed flush, a read-back that differs and too little free space.
    {kWriteWriteFailed, "write failed\n"},
    {kWriteCloseFailed, "close failed\n"},
    {kWriteInUse, "QM.EXE: in use by another qmk, nothing written\n"},
    {kWriteChanged, "QM.EXE: changed since it was read, nothing written\n"},
    // The new QM.EXE has replaced the old one, but the directory could not be flushed.
    {kWriteNotConfirmed, "QM.EXE: the new file is in place but not confirmed on the disk\n"},
    // Another disk is in the drive QM.EXE was loaded from (DOS).
    {kWriteDiskChanged, "QM.EXE: the disk was changed, nothing written\n"},
};
const uint8_t kWriteFailureCount = sizeof kWriteFailureLines / sizeof kWriteFailureLines[0];

// Whether each line sits at its failure's index (checked by the tests).
inline bool write_failure_lines_in_order() {
    for (uint8_t i = 0; i < kWriteFailureCount; ++i) {
        if (kWriteFailureLines[i].failure != i) {
            return false;
        }
    }
    return true;
}

struct WriteReport {
    uint8_t failure;  // a WriteFailure
    // The file the reason is about ("QM.$$$", "QM.BAK", a path) and the reason ("No space
    // left on device", "disk full", "DOS error 83"); both in static storage, both 0 when
    // the Write is complete.
    const char* file;
    const char* reason;
};

inline WriteReport write_complete() {
    const WriteReport report = {kWriteComplete, 0, 0};
    return report;
}

// `file` and `reason` must stay valid to the end of the run (static storage).
inline WriteReport write_failed(WriteFailure failure, const char* file, const char* reason) {
    const WriteReport report = {uint8_t(failure), file, reason};
    return report;
}

// Replaces the file loaded through sys_open_read with `length` bytes of `image`, the
// previous file becoming "QM.BAK". At every instant the target is a complete image, as
// far as the system allows, and no request to end the process interrupts the sequence.
WriteReport sys_replace_target(const uint8_t* image, uint16_t length);
