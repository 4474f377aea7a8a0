// The Write on DOS. DOS cannot rename over a file, so QM.EXE is never renamed: a verified
// copy of it becomes the backup first, and then the bytes that changed are written into
// QM.EXE where they stand, QM.EXE keeping its directory entry and its clusters:
//   0. read the disk's boot sector directly and compare it with the one read when QM.EXE
//      was loaded: a disk taken out or changed in the editor ends the Write here, before
//      DOS's buffers of the drive (which it may trust for seconds) are used;
//   1. read QM.EXE's attributes: the drive check where the disk cannot be read directly (a
//      missing disk fails this one call with one critical error) and whether QM.EXE is
//      read-only;
//   2. remove the stale "QM.$$$" and "QM.BK$" of an earlier, interrupted run;
//   3. ask DOS for the free space and refuse a copy that does not fit;
//   4. copy QM.EXE into "QM.$$$" (created exclusively) with QM.EXE's date and time, commit
//      and close it, and compare it with QM.EXE byte for byte; QM.EXE against the image
//      gives the range of bytes that changed;
//   5. rename "QM.BAK" to "QM.BK$" (when there is one) and "QM.$$$" to "QM.BAK";
//   6. clear QM.EXE's read-only bit, write the changed range into it, commit and close it,
//      and read it back whole against the image;
//   7. delete "QM.BK$".
// A failure in steps 0-5 removes "QM.$$$" and renames back what was renamed: QM.EXE and the
// earlier QM.BAK are as they were. A failure in step 6 writes the previous bytes back from
// QM.BAK; once QM.EXE reads back as the previous file, the earlier backup and the read-only
// bit are put back too. Only when that fails as well does the previous file stay in QM.BAK.
//
// A power cut or a reset at any moment leaves QM.EXE whole, the previous or the edited
// image (step 6 writes one sector, two when the changed range crosses a 512-byte boundary),
// and QM.BAK the earlier backup or the previous file, absent only while QM.EXE is still the
// previous file.
#include "runtime/dos/dos_codes.h"
#include "runtime/dos/files.h"
#include "runtime/system.h"
#include "target/target_files.h"

namespace {

// Bytes copied or compared at a time: those read from the file at hand, and those of the
// file it is compared with.
const uint16_t kChunk = 512;
uint8_t file_chunk[kChunk];
uint8_t source_chunk[kChunk];

// The bytes of the image that differ from QM.EXE: offsets first to last, inclusive, as on
// Linux; empty when first > last.
struct ChangedRange {
    uint16_t first;
    uint16_t last;
};

// How the Write is going: complete until the first failure, which the steps below keep
// (each returns false once it has failed). A report is a few words; one copy for the whole
// Write keeps the real-mode code small.
WriteReport outcome;

bool fail(WriteFailure failure, const char* file, const char* reason) {
    outcome = write_failed(failure, file, reason);
    return false;
}

// The failure of the DOS call that just failed, about `file`.
bool fail_call(WriteFailure failure, const char* file) {
    return fail(failure, file, dos_error_reason(sys_last_error()));
}

// True until a step has failed.
bool no_failure_yet() {
    return outcome.failure == kWriteComplete;
}

uint16_t smaller(uint16_t a, uint16_t b) {
    return a < b ? a : b;
}

// Reads exactly `count` bytes from the file `name` open as `handle`; a short read means the
// file is not what the Write expects.
bool read_exactly(int handle, const char* name, uint8_t* buffer, uint16_t count) {
    const int32_t got = sys_read(handle, buffer, count);
    if (got < 0) {
        return fail_call(kWriteWriteFailed, name);
    }
    return got == count || fail(kWriteWriteFailed, name, dos_error_reason(kDosReadFault));
}

// Writes `count` bytes to the file `name` open as `handle`; fewer written is a full disk.
bool write_exactly(int handle, const char* name, const uint8_t* bytes, uint16_t count) {
    const int32_t written = sys_write(handle, bytes, count);
    if (written < 0) {
        return fail_call(kWriteWriteFailed, name);
    }
    return written == count || fail(kWriteWriteFailed, name, kDiskFullReason);
}

// Copies `count` bytes from the position of `from` to that of `to`, a chunk at a time.
bool copy_bytes(int from, const char* from_name, int to, const char* to_name, uint16_t count) {
    for (uint16_t done = 0; done < count;) {
        const uint16_t size = smaller(uint16_t(count - done), kChunk);
        if (!read_exactly(from, from_name, file_chunk, size) ||
            !write_exactly(to, to_name, file_chunk, size)) {
            return false;
        }
        done = uint16_t(done + size);
    }
    return true;
}

// Commits and closes a file written by the Write; the close happens either way.
bool commit_and_close(int handle, const char* name) {
    if (no_failure_yet() && sys_commit(handle) != 0) {
        fail_call(kWriteWriteFailed, name);
    }
    if (sys_close(handle) != 0 && no_failure_yet()) {
        fail_call(kWriteCloseFailed, name);
    }
    return no_failure_yet();
}

// Opens `name` for reading and checks that it is `length` bytes long: a shorter one is a
// full disk (a copy cut short), a longer one a copy gone wrong. Returns the handle, or -1.
int open_checked(const char* name, uint16_t length) {
    const int handle = sys_open_read(name);
    if (handle < 0) {
        fail_call(kWriteWriteFailed, name);
        return -1;
    }
    const int64_t size = sys_file_length(handle);
    if (size == length) {
        return handle;
    }
    if (size < 0) {
        fail_call(kWriteWriteFailed, name);
    } else {
        fail(kWriteWriteFailed, name, size < length ? kDiskFullReason : kWriteFaultReason);
    }
    sys_close(handle);
    return -1;
}

// Reads `name` back whole and compares it with the image, a chunk at a time.
bool read_back_file(const char* name, const uint8_t* image, uint16_t length) {
    const int handle = open_checked(name, length);
    if (handle < 0) {
        return false;
    }
    for (uint16_t done = 0; done < length && no_failure_yet();) {
        const uint16_t size = smaller(uint16_t(length - done), kChunk);
        if (read_exactly(handle, name, file_chunk, size)) {
            for (uint16_t i = 0; i < size; ++i) {
                if (file_chunk[i] != image[done + i]) {
                    fail(kWriteWriteFailed, name, kWriteFaultReason);
                }
            }
        }
        done = uint16_t(done + size);
    }
    sys_close(handle);
    return no_failure_yet();
}

// Reads the copy `copy` back whole against its source `source`, byte for byte, and finds
// on the way the range `changed` in which the image differs from the source.
bool read_back_copy_finding_changes(const char* copy, const char* source, const uint8_t* image,
                                    uint16_t length, ChangedRange* changed) {
    const ChangedRange nothing_yet = {length, 0};
    *changed = nothing_yet;
    const int copy_handle = open_checked(copy, length);
    if (copy_handle < 0) {
        return false;
    }
    const int source_handle = open_checked(source, length);
    if (source_handle < 0) {
        sys_close(copy_handle);
        return false;
    }
    for (uint16_t done = 0; done < length && no_failure_yet();) {
        const uint16_t size = smaller(uint16_t(length - done), kChunk);
        if (read_exactly(copy_handle, copy, file_chunk, size) &&
            read_exactly(source_handle, source, source_chunk, size)) {
            for (uint16_t i = 0; i < size; ++i) {
                if (file_chunk[i] != source_chunk[i]) {
                    fail(kWriteWriteFailed, copy, kWriteFaultReason);
                }
                if (source_chunk[i] != image[done + i]) {
                    const uint16_t offset = uint16_t(done + i);
                    changed->first = smaller(changed->first, offset);
                    changed->last = offset;
                }
            }
        }
        done = uint16_t(done + size);
    }
    sys_close(source_handle);
    sys_close(copy_handle);
    return no_failure_yet();
}

// QM.EXE, open as `source`, copied into a new "QM.$$$" with its date and time, committed
// and closed.
bool copy_into_temporary(int source, uint16_t length) {
    const int64_t size = sys_file_length(source);
    uint32_t stamp = 0;
    if (size < 0 || sys_get_file_stamp(source, &stamp) != 0) {
        return fail_call(kWriteWriteFailed, kTargetName);
    }
    if (size != length) {
        return fail(kWriteChanged, 0, 0);
    }
    const int copy = sys_create_exclusive(kTemporaryName);
    if (copy < 0) {
        return fail_call(kWriteCantOpenFile, kTemporaryName);
    }
    if (copy_bytes(source, kTargetName, copy, kTemporaryName, length) &&
        sys_set_file_stamp(copy, stamp) != 0) {
        fail_call(kWriteWriteFailed, kTemporaryName);
    }
    return commit_and_close(copy, kTemporaryName);
}

// Steps 3 and 4: a copy of QM.EXE in "QM.$$$", on the disk and compared with QM.EXE.
// Leaves no "QM.$$$" behind on failure.
bool copy_target(const uint8_t* image, uint16_t length, ChangedRange* changed) {
    const int64_t free = sys_free_space();
    if (free < 0) {
        return fail_call(kWriteWriteFailed, kTemporaryName);
    }
    if (free < length) {
        return fail(kWriteWriteFailed, kTemporaryName, kDiskFullReason);
    }
    const int source = sys_open_read(kTargetName);
    if (source < 0) {
        return fail_call(kWriteWriteFailed, kTargetName);
    }
    copy_into_temporary(source, length);
    sys_close(source);
    if (no_failure_yet()) {
        read_back_copy_finding_changes(kTemporaryName, kTargetName, image, length, changed);
    }
    if (!no_failure_yet()) {
        sys_delete(kTemporaryName);
    }
    return no_failure_yet();
}

// Step 5, with "QM.$$$" a verified copy of QM.EXE. Sets `earlier_moved` when an earlier
// backup waits in "QM.BK$".
bool make_backup(bool* earlier_moved) {
    *earlier_moved = false;
    if (sys_rename(kBackupName, kBackupSwapName) == 0) {
        *earlier_moved = true;
    } else if (sys_last_error() != kDosFileNotFound) {
        fail_call(kWriteRenameFailed, kBackupName);
    }
    if (no_failure_yet() && sys_rename(kTemporaryName, kBackupName) != 0) {
        fail_call(kWriteRenameFailed, kTemporaryName);
        if (*earlier_moved) {
            sys_rename(kBackupSwapName, kBackupName);
        }
    }
    if (!no_failure_yet()) {
        sys_delete(kTemporaryName);
    }
    return no_failure_yet();
}

// Undoes step 5: the earlier backup (or none) is QM.BAK again, as on Linux.
void restore_earlier_backup(bool earlier_moved) {
    if (sys_delete(kBackupName) == 0 && earlier_moved) {
        sys_rename(kBackupSwapName, kBackupName);
    }
}

// After a failed step 6: the changed range copied back from QM.BAK into QM.EXE. True when
// QM.EXE then reads back as QM.BAK. The Write's failure stays the one reported.
bool write_previous_bytes(const uint8_t* image, uint16_t length, ChangedRange changed) {
    const WriteReport failure = outcome;
    outcome = write_complete();
    const int target = sys_open_read_write(kTargetName);
    if (target >= 0) {
        const int backup = sys_open_read(kBackupName);
        if (backup < 0 || sys_seek(backup, changed.first) != 0 ||
            sys_seek(target, changed.first) != 0) {
            fail_call(kWriteWriteFailed, kBackupName);
        } else {
            copy_bytes(backup, kBackupName, target, kTargetName,
                       uint16_t(changed.last - changed.first + 1));
        }
        if (backup >= 0) {
            sys_close(backup);
        }
        ChangedRange ignored;
        if (commit_and_close(target, kTargetName)) {
            read_back_copy_finding_changes(kTargetName, kBackupName, image, length, &ignored);
        }
    }
    const bool restored = target >= 0 && no_failure_yet();
    outcome = failure;
    return restored;
}

// Step 6: the changed range written into QM.EXE, which must then read back as the image.
// `untouched` stays true when the failure came before any byte could reach QM.EXE.
bool write_changes(const uint8_t* image, uint16_t length, ChangedRange changed, bool* untouched) {
    *untouched = true;
    if (changed.first > changed.last) {
        return true;
    }
    const int handle = sys_open_read_write(kTargetName);
    if (handle < 0) {
        return fail_call(kWriteCantOpenFile, kTargetName);
    }
    *untouched = false;
    if (sys_seek(handle, changed.first) != 0) {
        fail_call(kWriteWriteFailed, kTargetName);
    } else {
        write_exactly(handle, kTargetName, image + changed.first,
                      uint16_t(changed.last - changed.first + 1));
    }
    return commit_and_close(handle, kTargetName) && read_back_file(kTargetName, image, length);
}

// Steps 6 and 7, with QM.BAK a verified copy of QM.EXE.
void update_target(const uint8_t* image, uint16_t length, ChangedRange changed, int attributes,
                   bool earlier_moved) {
    const bool read_only = (attributes & kReadOnlyAttribute) != 0;
    if (read_only &&
        sys_set_attributes(kTargetName, uint8_t(attributes & ~kReadOnlyAttribute)) != 0) {
        fail_call(kWriteCantOpenFile, kTargetName);
        restore_earlier_backup(earlier_moved);
        return;
    }
    bool untouched = true;
    if (write_changes(image, length, changed, &untouched)) {
        if (earlier_moved) {
            sys_delete(kBackupSwapName);
        }
        return;
    }
    if (untouched || write_previous_bytes(image, length, changed)) {
        if (read_only) {
            sys_set_attributes(kTargetName, uint8_t(attributes));
        }
        restore_earlier_backup(earlier_moved);
    }
}

void replace_with_termination_held(const uint8_t* image, uint16_t length) {
    uint16_t error = 0;
    const VolumeCheck volume = sys_check_volume(&error);
    if (volume == kVolumeChanged) {
        fail(kWriteDiskChanged, 0, 0);
        return;
    }
    if (volume == kVolumeUnreadable) {
        fail(kWriteWriteFailed, kTargetName, dos_error_reason(error));
        return;
    }
    const int attributes = sys_get_attributes(kTargetName);
    if (attributes < 0) {
        fail_call(kWriteWriteFailed, kTargetName);
        return;
    }
    sys_delete(kTemporaryName);
    sys_delete(kBackupSwapName);
    ChangedRange changed = {length, 0};
    bool earlier_moved = false;
    if (copy_target(image, length, &changed) && make_backup(&earlier_moved)) {
        update_target(image, length, changed, attributes, earlier_moved);
    }
}

}  // namespace

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    outcome = write_complete();
    sys_hold_termination();
    replace_with_termination_held(image, length);
    sys_release_termination();
    return outcome;
}
