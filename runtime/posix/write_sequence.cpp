// The Write on Linux, step by step. The steps are below, in order, in replace_locked; each
// is a small function here or in a file of its own:
//
//   loaded_target     the file that was loaded, its directory and bytes (a symbolic link
//                     "QM.EXE" resolved once, at load)
//   held_signals      every blockable signal held for the whole Write
//   directory_lock    one qmk at a time: the directory's lock and the check that the
//                     target is still the file that was loaded
//   file_copy         new files made from bytes, flushed, closed and read back
//   write_report      the report each step returns; write_all the whole-buffer writes
//
//   1. lock the target's directory (flock, at most kLockWaitMs) and check that the target
//      is still the file that was loaded: same file, same length, same bytes; a symbolic
//      link to one of the names below is refused;
//   2. remove this program's own stale temporary names, "QM.$$$" and "QM.BK$";
//   3. write "QM.$$$" beside the target with the previous mode and owner, flush it, close
//      it and read it back;
//   4. make "QM.BK$" in the current directory the previous file: a hard link, or a
//      verified copy with the previous mode and modification time when linking fails;
//   5. rename "QM.BK$" over "QM.BAK" (and remove "QM.BK$" when it already was "QM.BAK");
//   6. rename "QM.$$$" over the target;
//   7. flush the directories.
// Every rename replaces a complete file by a complete file, so a kill at any point leaves
// "QM.EXE" and "QM.BAK" whole and at most the temporary names, which the next Write removes.
#include "runtime/posix/write_sequence.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/directory_lock.h"
#include "runtime/posix/file_copy.h"
#include "runtime/posix/held_signals.h"
#include "runtime/posix/loaded_target.h"
#include "runtime/posix/write_report.h"
#include "target/target_files.h"

namespace {

constexpr char kNotResolved[] = "not found where it was loaded from";
constexpr char kOwnName[] = "a name the write keeps for its own files";

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// The names the Write uses, chosen once per Write in choose_names: the temporary file
// beside the target, the backup and the name it is built under in the current directory,
// and the temporary file's name for messages.
struct WriteNames {
    const char* temporary;
    const char* backup;
    const char* backup_build;
    char shown_temporary[PATH_MAX + NAME_MAX + 2];
};

WriteNames names;

void choose_names() {
    names.temporary = kTemporaryName;
    names.backup = kBackupName;
    names.backup_build = kBackupWorkName;
    const LoadedTarget& loaded = loaded_target();
    if (target_in_current_directory()) {
        snprintf(names.shown_temporary, sizeof names.shown_temporary, "%s", names.temporary);
    } else {
        snprintf(names.shown_temporary, sizeof names.shown_temporary, "%s/%s",
                 loaded.directory_path, names.temporary);
    }
}

// True when "QM.EXE" is a symbolic link to a name the Write itself removes or renames
// over: "QM.$$$" beside the target, "QM.BK$" or "QM.BAK" in the current directory. Writing
// it would lose the previous file (or, through a temporary name, every copy).
bool target_has_own_name() {
    const LoadedTarget& loaded = loaded_target();
    if (strcmp(loaded.name, names.temporary) == 0) {
        return true;
    }
    if (strcmp(loaded.name, names.backup) != 0 && strcmp(loaded.name, names.backup_build) != 0) {
        return false;
    }
    struct stat target_directory;
    struct stat current;
    return fstat(loaded.directory, &target_directory) == 0 && stat(".", &current) == 0 &&
           target_directory.st_dev == current.st_dev && target_directory.st_ino == current.st_ino;
}

// Removes `name` when it is there; only this program's own temporary names are passed.
void remove_stale(int directory, const char* name) {
    unlinkat(directory, name, 0);
}

// Makes the backup's build name in the current directory the previous file, by a hard link
// or a copy.
WriteReport build_backup() {
    const LoadedTarget& loaded = loaded_target();
    if (linkat(loaded.directory, loaded.name, AT_FDCWD, names.backup_build, 0) == 0) {
        return write_complete();
    }
    const CopyMode metadata = {loaded.identity.st_mode & kPermissionBits, &loaded.identity,
                               &loaded.identity.st_mtim};
    return write_copy(AT_FDCWD, names.backup_build, names.backup_build, loaded.bytes.data(),
                      loaded.bytes.size(), metadata);
}

// Puts the built backup in place of "QM.BAK". When both already were one file the rename
// changes nothing and the build name is removed.
WriteReport install_backup() {
    if (renameat(AT_FDCWD, names.backup_build, AT_FDCWD, names.backup) != 0) {
        const WriteReport result = write_failed_with(kWriteRenameFailed, names.backup, errno);
        unlinkat(AT_FDCWD, names.backup_build, 0);
        return result;
    }
    struct stat left;
    if (fstatat(AT_FDCWD, names.backup_build, &left, AT_SYMLINK_NOFOLLOW) == 0) {
        unlinkat(AT_FDCWD, names.backup_build, 0);
    }
    return write_complete();
}

// Flushes the target's directory and the current one, where the file system can.
void flush_directories() {
    (void)!fsync(loaded_target().directory);
    const int current = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current >= 0) {
        (void)!fsync(current);
        close(current);
    }
}

// The steps after the lock; the caller holds it.
WriteReport replace_locked(const uint8_t* image, uint16_t length) {
    const LoadedTarget& loaded = loaded_target();
    WriteReport result = check_target_unchanged();
    if (!write_ok(result)) {
        return result;
    }
    if (target_has_own_name()) {
        return write_failed(kWriteCantOpenFile, loaded.shown_target, kOwnName);
    }
    remove_stale(loaded.directory, names.temporary);
    remove_stale(AT_FDCWD, names.backup_build);

    const CopyMode metadata = {replacement_mode(loaded.identity.st_mode), &loaded.identity,
                               nullptr};
    result = write_copy(loaded.directory, names.temporary, names.shown_temporary, image, length,
                        metadata);
    if (!write_ok(result)) {
        return result;
    }
    result = build_backup();
    if (write_ok(result)) {
        result = install_backup();
    }
    if (!write_ok(result)) {
        unlinkat(loaded.directory, names.temporary, 0);
        return result;
    }
    if (renameat(loaded.directory, names.temporary, loaded.directory, loaded.name) != 0) {
        result = write_failed_with(kWriteRenameFailed, loaded.shown_target, errno);
        unlinkat(loaded.directory, names.temporary, 0);
        return result;
    }
    flush_directories();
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
        return write_failed(kWriteChanged, kTargetName, kNotResolved);
    }
    choose_names();
    HeldSignals held;
    hold_signals(&held);
    WriteReport result = lock_target_directory();
    if (write_ok(result)) {
        result = replace_locked(image, length);
        unlock_target_directory();
    }
    release_signals(held, !write_ok(result));
    return result;
}
