// The Write on Linux, step by step. The steps are below, in order, from replace_locked on;
// each is a small function here or in a room of its own:
//
//   loaded_target     the file that was loaded, its directory and bytes (a symbolic link
//                     "QM.EXE" resolved once, at load)
//   held_signals      every blockable signal held for the whole Write
//   directory_lock    one qmk at a time: the directory's lock and the check that the
//                     target is still the file that was loaded
//   file_copy         new files made from bytes, flushed, closed and read back
//   backup_file       "QM.BAK" built, exchanged with the earlier one, dropped or put back
//   file_identity     owner, group, attributes (the ACL among them) and mode copied
//   in_place_update   the changed bytes written into the target where they stand
//   write_report      the report each step returns; write_all the whole-buffer writes
//
//   1. lock the target's directory (flock, at most kLockWaitMs) and check that the target
//      is still the file that was loaded: same file, same length, same bytes; a symbolic
//      link to one of the names below, and an immutable or append-only target or
//      directory, are refused before anything changes;
//   2. refuse two names for "QM.EXE" or "QM.BAK" in the current directory (names are DOS
//      names, found in any case); remove this program's own stale temporary names,
//      "QM.$$$" and "QM.BK$", in any case;
//   3. write "QM.$$$" beside the target with the previous owner, group, attributes and
//      mode, flush it, close it and read it back. When the target has a second hard link,
//      or "QM.$$$" cannot be given all of that, the target is updated in place (3a-3c);
//   4. make "QM.BK$" in the current directory the previous file: a hard link, or a
//      verified copy with the previous mode and modification time when linking fails;
//   5. exchange "QM.BK$" and "QM.BAK", so that the earlier backup stays under "QM.BK$"
//      until the target is replaced (a plain rename where the file system cannot exchange);
//   6. rename "QM.$$$" over the target; when that fails, put the earlier backup back;
//   7. remove the earlier backup, flush the directories.
// In place instead of 3-6:
//   3a. open the target for writing (a user who may not write it gets nothing changed);
//   3b. make "QM.BK$" a verified copy of the previous file, never a link, and exchange it
//       with "QM.BAK" as in 5;
//   3c. write the changed bytes where they stand, flush and read back; when that fails,
//       write the previous bytes back and put the earlier backup back.
// Every rename replaces a complete file by a complete file, and the in-place write never
// changes the length, so a kill at any point leaves "QM.EXE" and "QM.BAK" whole and at
// most the temporary names, which the next Write removes.
// The names the Write makes take the case of the target's name ("qm.bak" beside "qm.exe"),
// except that a "QM.BAK" already there in another case is the one replaced.
#include "runtime/posix/write_sequence.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/posix/backup_file.h"
#include "runtime/posix/directory_lock.h"
#include "runtime/posix/dos_names.h"
#include "runtime/posix/file_copy.h"
#include "runtime/posix/file_identity.h"
#include "runtime/posix/held_signals.h"
#include "runtime/posix/in_place_update.h"
#include "runtime/posix/loaded_target.h"
#include "runtime/posix/write_report.h"
#include "target/target_files.h"

namespace {

constexpr char kCurrentDirectory[] = ".";

constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// The names the Write uses, chosen once per Write in check_names_and_choose: the temporary file
// beside the target, the backup and the name it is built under in the current directory,
// and the temporary file's name for messages. `backup` points into the arrays here.
struct WriteNames {
    char temporary[sizeof kTemporaryName];
    char backup_name[NAME_MAX + 1];
    char backup_swap[sizeof kBackupSwapName];
    BackupNames backup;
    char shown_temporary[PATH_MAX + NAME_MAX + 2];
};

WriteNames write_names;

// What this Write has done that a later step may undo or finish.
struct WriteState {
    // The current directory, to flush after the renames; the target's directory when the
    // target is in it, else a descriptor of its own.
    int current_directory = -1;
    InstalledBackup backup;  // what install_backup did, for restore or drop
};

WriteState write_state;

// Names that failure reports show beside the chosen ones (static storage, as write_failed
// asks).
std::string shown_clash;
char shown_stale[PATH_MAX + NAME_MAX + 2];

// `name` (an entry of the target's directory when `in_target_directory`, else of the
// current one) as messages show it.
void show_name(const char* name, bool in_target_directory, char* shown, size_t size) {
    if (!in_target_directory || target_in_current_directory()) {
        snprintf(shown, size, "%s", name);
    } else {
        snprintf(shown, size, "%s/%s", loaded_target().directory_path, name);
    }
}

// Under the lock, after the check that the target is unchanged. Several names in the
// current directory for the target's or the backup's DOS name, made since the
// target was loaded, are refused as those found then are. The names made take the case of
// the name the target was opened under; the backup replaced is the one already there in
// any case.
WriteReport check_names_and_choose() {
    const LoadedTarget& loaded = loaded_target();
    const NameClash clash = find_name_clash(AT_FDCWD, {kTargetName, kBackupName});
    if (clash.dos_name != nullptr) {
        shown_clash = clash.names;
        return write_failed(kWriteChanged, shown_clash.c_str(), kSameDosNameReason);
    }
    name_in_case_of(loaded.opened_name, kTemporaryName, write_names.temporary);
    name_in_case_of(loaded.opened_name, kBackupSwapName, write_names.backup_swap);
    name_in_case_of(loaded.opened_name, kBackupName, write_names.backup_name);
    char found[NAME_MAX + 1];
    if (find_dos_name(AT_FDCWD, kBackupName, found) == found) {
        snprintf(write_names.backup_name, sizeof write_names.backup_name, "%s", found);
    }
    write_names.backup = BackupNames{write_names.backup_name, write_names.backup_swap};
    show_name(write_names.temporary, true, write_names.shown_temporary,
              sizeof write_names.shown_temporary);
    return write_complete();
}

// True when "QM.EXE" is a symbolic link to a name the Write itself removes or renames
// over, in any case: "QM.$$$" beside the target, "QM.BK$" or "QM.BAK" in the current
// directory. Writing it would lose the previous file (or, through a temporary name, every
// copy).
bool target_has_own_name() {
    const LoadedTarget& loaded = loaded_target();
    if (is_dos_name(loaded.name, kTemporaryName)) {
        return true;
    }
    if (!is_dos_name(loaded.name, kBackupName) && !is_dos_name(loaded.name, kBackupSwapName)) {
        return false;
    }
    struct stat target_directory;
    struct stat current;
    return fstat(loaded.directory, &target_directory) == 0 && stat(".", &current) == 0 &&
           is_same_file(target_directory, current);
}

// Why nothing may be renamed over or written into the open file or directory `handle`
// (an immutable or append-only one), or 0. A file system without these flags has none.
const char* frozen_reason(int handle) {
    int flags = 0;
    if (ioctl(handle, FS_IOC_GETFLAGS, &flags) != 0) {
        return nullptr;
    }
    if ((flags & FS_IMMUTABLE_FL) != 0) {
        return kImmutableReason;
    }
    return (flags & FS_APPEND_FL) != 0 ? kAppendOnlyReason : nullptr;
}

// Refuses, before anything changes, a Write whose renames or in-place write the system
// would refuse: an immutable or append-only target, target directory or current directory.
WriteReport check_not_frozen(int previous_target) {
    const LoadedTarget& loaded = loaded_target();
    const char* reason = frozen_reason(previous_target);
    if (reason != nullptr) {
        return write_failed(kWriteCantOpenFile, loaded.shown_target, reason);
    }
    reason = frozen_reason(loaded.directory);
    if (reason != nullptr) {
        return write_failed(kWriteCantOpenFile, loaded.directory_path, reason);
    }
    reason = frozen_reason(write_state.current_directory);
    if (reason != nullptr) {
        return write_failed(kWriteCantOpenFile, kCurrentDirectory, reason);
    }
    return write_complete();
}

// Removes `dos_name` in any case of it, in the target's directory when
// `in_target_directory`, else in the current one; only this program's own temporary names
// are passed. Anything else under the name (a directory) is in the way, and said to be.
WriteReport remove_stale(const char* dos_name, bool in_target_directory) {
    const int directory = in_target_directory ? loaded_target().directory : AT_FDCWD;
    const StaleName stale = remove_dos_name(directory, dos_name);
    if (stale.error == 0) {
        return write_complete();
    }
    show_name(stale.name.c_str(), in_target_directory, shown_stale, sizeof shown_stale);
    return write_failed_with(kWriteCantOpenFile, shown_stale, stale.error);
}

// True when fsync says the file system has nothing to flush for a directory.
bool flush_unsupported(int error) {
    return error == EINVAL || error == EROFS;
}

// Flushes the target's directory and the current one. A failure leaves the new target in
// place but not known to be on the disk: the Write reports it.
WriteReport flush_directories() {
    const LoadedTarget& loaded = loaded_target();
    if (fsync(loaded.directory) != 0 && !flush_unsupported(errno)) {
        return write_failed_with(kWriteNotConfirmed, loaded.directory_path, errno);
    }
    if (write_state.current_directory != loaded.directory &&
        fsync(write_state.current_directory) != 0 && !flush_unsupported(errno)) {
        return write_failed_with(kWriteNotConfirmed, kCurrentDirectory, errno);
    }
    return write_complete();
}

// Steps 4-7: "QM.$$$" is complete and has the target's identity.
WriteReport replace_by_rename(int previous_target) {
    const LoadedTarget& loaded = loaded_target();
    WriteReport result = build_backup(write_names.backup, previous_target, false);
    if (write_ok(result)) {
        result = install_backup(write_names.backup, &write_state.backup);
    }
    if (!write_ok(result)) {
        unlinkat(loaded.directory, write_names.temporary, 0);
        return result;
    }
    if (renameat(loaded.directory, write_names.temporary, loaded.directory, loaded.name) != 0) {
        result = write_failed_with(kWriteRenameFailed, loaded.shown_target, errno);
        unlinkat(loaded.directory, write_names.temporary, 0);
        restore_earlier_backup(write_names.backup, write_state.backup);
        return result;
    }
    drop_earlier_backup(write_names.backup);
    return flush_directories();
}

// Steps 3a-3c and 7.
WriteReport replace_in_place(int previous_target, const uint8_t* image, uint16_t length) {
    const LoadedTarget& loaded = loaded_target();
    if (length != loaded.bytes.size()) {  // the edit never changes the length
        return write_failed(kWriteWriteFailed, loaded.shown_target, kOtherLengthReason);
    }
    int target = -1;
    WriteReport result = open_for_update(loaded.directory, loaded.name, loaded.identity,
                                         loaded.shown_target, &target);
    if (!write_ok(result)) {
        return result;
    }
    result = build_backup(write_names.backup, previous_target, true);
    if (write_ok(result)) {
        result = install_backup(write_names.backup, &write_state.backup);
    }
    if (write_ok(result)) {
        result = update_in_place(target, loaded.bytes.data(), image, length, loaded.shown_target);
        if (write_ok(result)) {
            drop_earlier_backup(write_names.backup);
        } else {
            restore_earlier_backup(write_names.backup, write_state.backup);
        }
    }
    if (close(target) != 0 && write_ok(result)) {
        result = write_failed_with(kWriteCloseFailed, loaded.shown_target, errno);
    }
    return write_ok(result) ? flush_directories() : result;
}

// Steps 1 (after the check) to 7 on the checked target, open read-only as `previous_target`.
WriteReport replace_checked(int previous_target, const uint8_t* image, uint16_t length) {
    const LoadedTarget& loaded = loaded_target();
    if (target_has_own_name()) {
        return write_failed(kWriteCantOpenFile, loaded.shown_target, kOwnNameReason);
    }
    WriteReport result = check_names_and_choose();
    if (write_ok(result)) {
        result = check_not_frozen(previous_target);
    }
    if (write_ok(result)) {
        result = remove_stale(kTemporaryName, true);
    }
    if (write_ok(result)) {
        result = remove_stale(kBackupSwapName, false);
    }
    if (!write_ok(result)) {
        return result;
    }
    if (loaded.identity.st_nlink > 1) {
        return replace_in_place(previous_target, image, length);
    }
    const NewFileMetadata metadata = {replacement_mode(loaded.identity.st_mode), previous_target,
                                      nullptr};
    int identity_error = 0;
    result = write_new_file(loaded.directory, write_names.temporary, write_names.shown_temporary,
                            image, length, metadata, &identity_error);
    if (!write_ok(result)) {
        return result;
    }
    if (identity_error != 0) {
        unlinkat(loaded.directory, write_names.temporary, 0);
        return replace_in_place(previous_target, image, length);
    }
    return replace_by_rename(previous_target);
}

// The steps after the lock; the caller holds it.
WriteReport replace_locked(const uint8_t* image, uint16_t length) {
    int previous_target = -1;
    WriteReport result = check_target_unchanged(&previous_target);
    if (write_ok(result)) {
        result = replace_checked(previous_target, image, length);
        close(previous_target);
    }
    return result;
}

// Opens the current directory for the flush after the renames, unless the target's
// directory is the current one. Done before anything changes, so that a directory that
// cannot be flushed stops the Write before it starts.
WriteReport open_current_directory() {
    const LoadedTarget& loaded = loaded_target();
    if (target_in_current_directory()) {
        write_state.current_directory = loaded.directory;
        return write_complete();
    }
    write_state.current_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (write_state.current_directory < 0) {
        return write_failed_with(kWriteCantOpenFile, kCurrentDirectory, errno);
    }
    return write_complete();
}

}  // namespace

mode_t replacement_mode(mode_t previous) {
    return (previous & kPermissionBits) | kOwnerReadWrite;
}

WriteReport replace_loaded_target(const uint8_t* image, uint16_t length) {
    const LoadedTarget& loaded = loaded_target();
    if (loaded.directory < 0 && loaded.directory_error != 0) {
        return write_failed_with(kWriteCantOpenFile, loaded.directory_path, loaded.directory_error);
    }
    if (loaded.directory < 0) {
        return write_failed(kWriteChanged, kTargetName, kNotResolvedReason);
    }
    WriteReport result = open_current_directory();
    if (!write_ok(result)) {
        return result;
    }
    HeldSignals held;
    hold_signals(&held);
    result = lock_target_directory();
    if (write_ok(result)) {
        result = replace_locked(image, length);
        unlock_target_directory();
    }
    release_signals(held, !write_ok(result));
    if (write_state.current_directory != loaded.directory) {
        close(write_state.current_directory);
    }
    write_state.current_directory = -1;
    return result;
}
