// The Write on DOS. DOS cannot rename over a file, so the sequence keeps every file it
// would lose until its replacement is in place:
//   1. remove the stale "QM.$$$" and "QM.BK$" of an earlier, interrupted run;
//   2. ask DOS for the free space and refuse an image that does not fit;
//   3. create "QM.$$$" exclusively, write the image, commit it, close it, and read it back;
//   4. rename "QM.BAK" to "QM.BK$" (when there is one), "QM.EXE" to "QM.BAK" and "QM.$$$"
//      to "QM.EXE";
//   5. delete "QM.BK$".
// A failure in steps 2-4 removes "QM.$$$" and renames back what was renamed, so "QM.EXE"
// and the earlier "QM.BAK" are as they were. Only when the last rename fails and "QM.EXE"
// cannot be put back does the edited copy stay in "QM.$$$". Between the renames of step 4
// there is no "QM.EXE" for a moment: a power cut there leaves it in "QM.BAK" and "QM.$$$".
#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/system.h"
#include "target/target_files.h"

namespace {

// The earlier backup while the new one takes its name.
constexpr const char* kEarlierBackupName = kBackupWorkName;

// Bytes read back at a time when the written copy is checked.
constexpr uint16_t kReadBackChunk = 512;
uint8_t read_back[kReadBackChunk];

WriteReport complete() {
    return WriteReport{kWriteComplete, 0, 0, false};
}

WriteReport failed(WriteFailure failure, const char* file, const char* reason) {
    return WriteReport{failure, file, reason, false};
}

// The failure of the DOS call that just failed, about `file`.
WriteReport failed_call(WriteFailure failure, const char* file) {
    return failed(failure, file, dos_error_reason(sys_last_error()));
}

// Reads the closed temporary file back and compares it with the image, 512 bytes at a time.
WriteReport verify_temporary(const uint8_t* image, uint16_t length) {
    const int handle = sys_open_read(kTemporaryName);
    if (handle < 0) {
        return failed_call(kWriteWriteFailed, kTemporaryName);
    }
    const int32_t size = sys_file_length(handle);
    if (size != length) {
        const WriteReport report =
            size < 0 ? failed_call(kWriteWriteFailed, kTemporaryName)
                     : failed(kWriteWriteFailed, kTemporaryName,
                              size < length ? kDiskFullReason : kReadBackDiffersReason);
        sys_close(handle);
        return report;
    }
    for (uint16_t done = 0; done < length;) {
        const uint16_t left = uint16_t(length - done);
        const uint16_t chunk = left < kReadBackChunk ? left : kReadBackChunk;
        const int32_t got = sys_read(handle, read_back, chunk);
        if (got != chunk) {
            const WriteReport report =
                got < 0 ? failed_call(kWriteWriteFailed, kTemporaryName)
                        : failed(kWriteWriteFailed, kTemporaryName, kDiskFullReason);
            sys_close(handle);
            return report;
        }
        for (uint16_t i = 0; i < chunk; ++i) {
            if (read_back[i] != image[done + i]) {
                sys_close(handle);
                return failed(kWriteWriteFailed, kTemporaryName, kReadBackDiffersReason);
            }
        }
        done = uint16_t(done + chunk);
    }
    sys_close(handle);
    return complete();
}

// Steps 2 and 3: the image in "QM.$$$", complete, on the disk and read back. Leaves no
// "QM.$$$" behind on failure.
WriteReport write_temporary(const uint8_t* image, uint16_t length) {
    const int64_t free = sys_free_space();
    if (free < 0) {
        return failed(kWriteWriteFailed, kTemporaryName, dos_error_reason(kDosInvalidDrive));
    }
    if (free < length) {
        return failed(kWriteWriteFailed, kTemporaryName, kDiskFullReason);
    }
    const int handle = sys_create_exclusive(kTemporaryName);
    if (handle < 0) {
        return failed_call(kWriteCantOpenFile, kTemporaryName);
    }
    const int32_t written = sys_write(handle, image, length);
    WriteReport report = complete();
    if (written < 0) {
        report = failed_call(kWriteWriteFailed, kTemporaryName);
    } else if (written != length) {
        report = failed(kWriteWriteFailed, kTemporaryName, kDiskFullReason);
    } else if (sys_commit(handle) != 0) {
        report = failed_call(kWriteWriteFailed, kTemporaryName);
    }
    if (sys_close(handle) != 0 && report.failure == kWriteComplete) {
        report = failed_call(kWriteCloseFailed, kTemporaryName);
    }
    if (report.failure == kWriteComplete) {
        report = verify_temporary(image, length);
    }
    if (report.failure != kWriteComplete) {
        sys_delete(kTemporaryName);
    }
    return report;
}

// Step 4 and 5, with "QM.$$$" complete.
WriteReport rename_into_place() {
    bool earlier_backup_moved = false;
    if (sys_rename(kBackupName, kEarlierBackupName) == 0) {
        earlier_backup_moved = true;
    } else if (sys_last_error() != kDosFileNotFound) {
        const WriteReport report = failed_call(kWriteRenameFailed, kBackupName);
        sys_delete(kTemporaryName);
        return report;
    }
    if (sys_rename(kTargetName, kBackupName) != 0) {
        const WriteReport report = failed_call(kWriteRenameFailed, kTargetName);
        if (earlier_backup_moved) {
            sys_rename(kEarlierBackupName, kBackupName);
        }
        sys_delete(kTemporaryName);
        return report;
    }
    if (sys_rename(kTemporaryName, kTargetName) != 0) {
        WriteReport report = failed_call(kWriteRenameFailed, kTemporaryName);
        if (sys_rename(kBackupName, kTargetName) != 0) {
            // The previous file stays in "QM.BAK", the earlier backup in "QM.BK$".
            report.edited_copy_kept = true;
            return report;
        }
        if (earlier_backup_moved) {
            sys_rename(kEarlierBackupName, kBackupName);
        }
        sys_delete(kTemporaryName);
        return report;
    }
    if (earlier_backup_moved) {
        sys_delete(kEarlierBackupName);
    }
    return complete();
}

WriteReport replace_held(const uint8_t* image, uint16_t length) {
    sys_delete(kTemporaryName);
    sys_delete(kEarlierBackupName);
    const WriteReport written = write_temporary(image, length);
    if (written.failure != kWriteComplete) {
        return written;
    }
    return rename_into_place();
}

}  // namespace

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    sys_hold_termination();
    const WriteReport result = replace_held(image, length);
    sys_release_termination();
    return result;
}
