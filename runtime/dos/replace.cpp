// The Write on DOS: the edited image goes to "QM.$$$" first, then the previous file becomes
// "QM.BAK" and "QM.$$$" becomes "QM.EXE". DOS cannot rename over a file, so the earlier
// backup is deleted first and there is a moment without "QM.EXE" between the renames.
#include "runtime/dos/files.h"
#include "runtime/system.h"

namespace {

constexpr char kTargetName[] = "QM.EXE";
constexpr char kBackupName[] = "QM.BAK";
constexpr char kTemporaryName[] = "QM.$$$";

WriteReport report(WriteFailure failure, bool edited_copy_kept = false) {
    return WriteReport{failure, 0, 0, edited_copy_kept};
}

// Writes the image to the temporary file, complete and on the disk; leaves no temporary
// file behind on failure.
WriteFailure write_temporary(const uint8_t* image, uint16_t length) {
    sys_delete(kTemporaryName);
    const int handle = sys_create_exclusive(kTemporaryName);
    if (handle < 0) {
        return kWriteCreateFailed;
    }
    if (sys_write(handle, image, length) != length || sys_commit(handle) != 0) {
        sys_close(handle);
        sys_delete(kTemporaryName);
        return kWriteShortWrite;
    }
    if (sys_close(handle) != 0) {
        sys_delete(kTemporaryName);
        return kWriteCloseFailed;
    }
    return kWriteComplete;
}

WriteReport replace_held(const uint8_t* image, uint16_t length) {
    const WriteFailure written = write_temporary(image, length);
    if (written != kWriteComplete) {
        return report(written);
    }
    sys_delete(kBackupName);
    if (sys_rename(kTargetName, kBackupName) != 0) {
        sys_delete(kTemporaryName);
        return report(kWriteRenameFailed);
    }
    if (sys_rename(kTemporaryName, kTargetName) != 0) {
        if (sys_rename(kBackupName, kTargetName) == 0) {
            sys_delete(kTemporaryName);
            return report(kWriteRenameFailed);
        }
        return report(kWriteRenameFailed, true);
    }
    sys_commit_directory();
    return report(kWriteComplete);
}

}  // namespace

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    sys_hold_termination();
    const WriteReport result = replace_held(image, length);
    sys_release_termination();
    return result;
}
