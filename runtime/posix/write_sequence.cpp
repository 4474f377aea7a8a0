// The Write on Linux, step by step:
//   1. lock the target's directory (flock, at most kLockWaitMs) and check that the target
//      is still the file that was loaded: same file, same length, same bytes; a symbolic
//      link to one of the names below is refused;
//   2. refuse two names for "QM.EXE" or "QM.BAK" (names are DOS names, found in any case);
//      remove this program's own stale temporary names, "QM.$$$" and "QM.BK$", in any case;
//   3. write "QM.$$$" beside the target with the previous mode and owner, flush it, close
//      it and read it back;
//   4. make "QM.BK$" in the current directory the previous file: a hard link, or a
//      verified copy with the previous mode and modification time when linking fails;
//   5. rename "QM.BK$" over "QM.BAK" (and remove "QM.BK$" when it already was "QM.BAK");
//   6. rename "QM.$$$" over the target;
//   7. flush the directories.
// Every rename replaces a complete file by a complete file, so a kill at any point leaves
// "QM.EXE" and "QM.BAK" whole and at most the temporary names, which the next Write removes.
// Names the Write creates take the case of the target's name ("qm.bak" beside "qm.exe").
#include "runtime/posix/write_sequence.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "runtime/posix/dos_names.h"
#include "target/target_files.h"

namespace {

// Reasons of our own, where no system call failed.
constexpr char kReadBackDiffers[] = "read back differs from the image written";
constexpr char kOtherFile[] = "another file now has the name";
constexpr char kOtherContents[] = "its bytes differ from those loaded";
constexpr char kNotResolved[] = "not found where it was loaded from";
constexpr char kOwnName[] = "a name the write keeps for its own files";
constexpr char kSameDosName[] = "the same name to DOS";

// Bytes compared per read when a file is checked against bytes in memory.
constexpr size_t kCompareChunk = 4096;

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// The target as it was loaded.
struct LoadedTarget {
    int handle = -1;     // the descriptor it is read through, until closed
    int directory = -1;  // read-only descriptor of the directory that holds it; -1 if unknown
    // Why that directory could not be opened (its lock needs a read-only descriptor), and
    // its name for the message; 0 and empty when it was opened or never found.
    int directory_error = 0;
    char shown_directory[PATH_MAX] = {};
    char name[NAME_MAX + 1] = {};  // its name in that directory
    // The Write's own names, in the case of the target's name in the current directory
    // ("qm.$$$" for "qm.exe"): the edited image's beside the target, the backup's while it
    // is built; and the backup's, replaced by one already there in any case.
    char temporary[sizeof kTemporaryName] = {};
    char backup_build[sizeof kBackupWorkName] = {};
    char backup[NAME_MAX + 1] = {};
    // Names for messages: plain names in the current directory, else with the directory.
    char shown_target[PATH_MAX + NAME_MAX + 2] = {};
    char shown_temporary[PATH_MAX + sizeof kTemporaryName + 1] = {};
    struct stat identity = {};  // device, inode, size, mode, owner, modification time
    std::vector<uint8_t> bytes;
};

LoadedTarget loaded;

WriteReport complete() {
    return WriteReport{kWriteComplete, nullptr, nullptr, false};
}

WriteReport failed(WriteFailure failure, const char* file, const char* reason) {
    return WriteReport{failure, file, reason, false};
}

WriteReport failed_with(WriteFailure failure, const char* file, int error) {
    return failed(failure, file, strerror(error));
}

// Writes all `length` bytes; returns 0 or the error number (ENOSPC for a write that puts
// nothing and says nothing).
int write_all(int handle, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t put = write(handle, bytes + done, length - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        if (put == 0) {
            return ENOSPC;
        }
        done += size_t(put);
    }
    return 0;
}

// Outcome of comparing a file with bytes in memory.
enum class Comparison { kSame, kDifferent, kError };

// Compares the whole open file `handle`, from its start, with `length` bytes; on kError
// errno tells why.
Comparison compare_file(int handle, const uint8_t* bytes, size_t length) {
    uint8_t chunk[kCompareChunk];
    size_t done = 0;
    for (;;) {
        const ssize_t got = pread(handle, chunk, sizeof chunk, off_t(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Comparison::kError;
        }
        if (got == 0) {
            return done == length ? Comparison::kSame : Comparison::kDifferent;
        }
        if (size_t(got) > length - done || memcmp(chunk, bytes + done, size_t(got)) != 0) {
            return Comparison::kDifferent;
        }
        done += size_t(got);
    }
}

// Opens `name` in `directory` again and checks it holds exactly `length` bytes of `bytes`.
WriteReport verify_copy(int directory, const char* name, const char* shown, const uint8_t* bytes,
                        size_t length) {
    const int handle = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return failed_with(kWriteShortWrite, shown, errno);
    }
    const Comparison comparison = compare_file(handle, bytes, length);
    const int error = errno;
    close(handle);
    if (comparison == Comparison::kError) {
        return failed_with(kWriteShortWrite, shown, error);
    }
    if (comparison == Comparison::kDifferent) {
        return failed(kWriteShortWrite, shown, kReadBackDiffers);
    }
    return complete();
}

// What a copy's metadata is made from.
struct CopyMode {
    mode_t mode;                      // permission bits
    const struct stat* owner_of;      // owner and group to give it where permitted
    const struct timespec* modified;  // modification time to give it, or none
};

// Creates `name` in `directory` exclusively and makes it `length` bytes of `bytes`, flushed,
// closed and read back. Leaves nothing under the name on failure.
WriteReport write_copy(int directory, const char* name, const char* shown, const uint8_t* bytes,
                       size_t length, const CopyMode& metadata) {
    const int handle =
        openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) {
        return failed_with(kWriteCreateFailed, shown, errno);
    }
    // Owner first: a change of owner clears set-id bits. A process that may not give the
    // file away keeps at least the group where it can; file systems without owners or
    // modes (FAT) refuse both, which is no error.
    if (fchown(handle, metadata.owner_of->st_uid, metadata.owner_of->st_gid) != 0) {
        (void)!fchown(handle, uid_t(-1), metadata.owner_of->st_gid);
    }
    (void)!fchmod(handle, metadata.mode);

    WriteReport result = complete();
    int error = write_all(handle, bytes, length);
    if (error == 0 && fsync(handle) != 0) {
        error = errno;
    }
    if (error == 0 && metadata.modified != nullptr) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, *metadata.modified};
        (void)!futimens(handle, times);
    }
    if (error != 0) {
        result = failed_with(kWriteShortWrite, shown, error);
        close(handle);
    } else if (close(handle) != 0) {
        result = failed_with(kWriteCloseFailed, shown, errno);
    } else {
        result = verify_copy(directory, name, shown, bytes, length);
    }
    if (result.failure != kWriteComplete) {
        unlinkat(directory, name, 0);
    }
    return result;
}

// Takes the lock on the target's directory, trying for at most kLockWaitMs. A file system
// that refuses the lock itself (ENOLCK) is no other qmk: nothing is written, for that reason.
WriteReport lock_directory() {
    const struct timespec pause = {0, long(kLockRetryMs) * 1000000L};
    for (int waited = 0;; waited += kLockRetryMs) {
        if (flock(loaded.directory, LOCK_EX | LOCK_NB) == 0) {
            return complete();
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            return failed_with(kWriteCreateFailed, loaded.shown_target, error);
        }
        if (waited >= kLockWaitMs) {
            return failed_with(kWriteInUse, loaded.shown_target, error);
        }
        nanosleep(&pause, nullptr);
    }
}

// Under the lock: the target must still be the regular file that was loaded, with the
// same length and the same bytes.
WriteReport check_unchanged() {
    const int handle =
        openat(loaded.directory, loaded.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        return failed_with(kWriteChanged, loaded.shown_target, errno);
    }
    struct stat now;
    WriteReport result = complete();
    if (fstat(handle, &now) != 0) {
        result = failed_with(kWriteChanged, loaded.shown_target, errno);
    } else if (!S_ISREG(now.st_mode) || now.st_dev != loaded.identity.st_dev ||
               now.st_ino != loaded.identity.st_ino) {
        result = failed(kWriteChanged, loaded.shown_target, kOtherFile);
    } else {
        const Comparison comparison =
            compare_file(handle, loaded.bytes.data(), loaded.bytes.size());
        if (comparison == Comparison::kError) {
            result = failed_with(kWriteChanged, loaded.shown_target, errno);
        } else if (comparison == Comparison::kDifferent || now.st_size != loaded.identity.st_size) {
            result = failed(kWriteChanged, loaded.shown_target, kOtherContents);
        }
    }
    close(handle);
    return result;
}

// True when "QM.EXE" is a symbolic link to a name the Write itself removes or renames
// over: "QM.$$$" beside the target, "QM.BK$" or "QM.BAK" in the current directory. Writing
// it would lose the previous file (or, through a temporary name, every copy).
bool target_has_own_name() {
    if (is_dos_name(loaded.name, kTemporaryName)) {
        return true;
    }
    if (!is_dos_name(loaded.name, kBackupName) && !is_dos_name(loaded.name, kBackupWorkName)) {
        return false;
    }
    struct stat target_directory;
    struct stat current;
    return fstat(loaded.directory, &target_directory) == 0 && stat(".", &current) == 0 &&
           target_directory.st_dev == current.st_dev && target_directory.st_ino == current.st_ino;
}

// Under the lock: several names in the current directory for the target's or the backup's
// DOS name, made since the target was loaded, are refused like those found then. The
// backup replaced is the one there in any case, else a new one in the target's case.
WriteReport choose_backup_name() {
    static std::string clashing;
    const NameClash clash = find_name_clash(AT_FDCWD, {kTargetName, kBackupName});
    if (clash.dos_name != nullptr) {
        clashing = clash.names;
        return failed(kWriteChanged, clashing.c_str(), kSameDosName);
    }
    char found[NAME_MAX + 1];
    if (find_dos_name(AT_FDCWD, kBackupName, found) == found) {
        snprintf(loaded.backup, sizeof loaded.backup, "%s", found);
    }
    return complete();
}

// Makes "QM.BK$" in the current directory the previous file, by a hard link or a copy.
WriteReport build_backup() {
    if (linkat(loaded.directory, loaded.name, AT_FDCWD, loaded.backup_build, 0) == 0) {
        return complete();
    }
    const CopyMode metadata = {loaded.identity.st_mode & kPermissionBits, &loaded.identity,
                               &loaded.identity.st_mtim};
    return write_copy(AT_FDCWD, loaded.backup_build, loaded.backup_build, loaded.bytes.data(),
                      loaded.bytes.size(), metadata);
}

// Puts "QM.BK$" in place of "QM.BAK". When both already were one file the rename changes
// nothing and "QM.BK$" is removed.
WriteReport install_backup() {
    if (renameat(AT_FDCWD, loaded.backup_build, AT_FDCWD, loaded.backup) != 0) {
        const WriteReport result = failed_with(kWriteRenameFailed, loaded.backup, errno);
        unlinkat(AT_FDCWD, loaded.backup_build, 0);
        return result;
    }
    struct stat left;
    if (fstatat(AT_FDCWD, loaded.backup_build, &left, AT_SYMLINK_NOFOLLOW) == 0) {
        unlinkat(AT_FDCWD, loaded.backup_build, 0);
    }
    return complete();
}

// Flushes the target's directory and the current one, where the file system can.
void flush_directories() {
    (void)!fsync(loaded.directory);
    const int current = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current >= 0) {
        (void)!fsync(current);
        close(current);
    }
}

// The steps after the lock; the caller holds it.
WriteReport replace_locked(const uint8_t* image, uint16_t length) {
    WriteReport result = check_unchanged();
    if (result.failure != kWriteComplete) {
        return result;
    }
    if (target_has_own_name()) {
        return failed(kWriteCreateFailed, loaded.shown_target, kOwnName);
    }
    result = choose_backup_name();
    if (result.failure != kWriteComplete) {
        return result;
    }
    remove_dos_name(loaded.directory, kTemporaryName);
    remove_dos_name(AT_FDCWD, kBackupWorkName);

    const CopyMode metadata = {replacement_mode(loaded.identity.st_mode), &loaded.identity,
                               nullptr};
    result = write_copy(loaded.directory, loaded.temporary, loaded.shown_temporary, image, length,
                        metadata);
    if (result.failure != kWriteComplete) {
        return result;
    }
    result = build_backup();
    if (result.failure == kWriteComplete) {
        result = install_backup();
    }
    if (result.failure != kWriteComplete) {
        unlinkat(loaded.directory, loaded.temporary, 0);
        return result;
    }
    if (renameat(loaded.directory, loaded.temporary, loaded.directory, loaded.name) != 0) {
        result = failed_with(kWriteRenameFailed, loaded.shown_target, errno);
        unlinkat(loaded.directory, loaded.temporary, 0);
        return result;
    }
    flush_directories();
    return complete();
}

// Blocks every signal that can be blocked, and ignores SIGXFSZ so that an exceeded file
// size limit is a failed write; undone in reverse by release_signals.
struct HeldSignals {
    sigset_t mask_before;
    struct sigaction file_size_before;
};

void hold_signals(HeldSignals* held) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &held->file_size_before);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGXFSZ);  // ignored instead, so that none stays pending
    sigprocmask(SIG_BLOCK, &all, &held->mask_before);
}

// Requests to end the process. After a failed Write they stay held: the run ends with the
// failure's lines right after, and a request taken now would end it before they are printed.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void release_signals(const HeldSignals& held, bool write_failed) {
    sigaction(SIGXFSZ, &held.file_size_before, nullptr);
    sigset_t mask = held.mask_before;
    if (write_failed) {
        for (const int signal_number : kTerminationSignals) {
            sigaddset(&mask, signal_number);
        }
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Fills the names shown in messages for a target `name` in `directory` ("." or a path).
void set_shown_names(const char* directory, const char* name) {
    const bool here = strcmp(directory, ".") == 0;
    if (here) {
        snprintf(loaded.shown_target, sizeof loaded.shown_target, "%s", name);
        snprintf(loaded.shown_temporary, sizeof loaded.shown_temporary, "%s", loaded.temporary);
    } else {
        snprintf(loaded.shown_target, sizeof loaded.shown_target, "%s/%s", directory, name);
        snprintf(loaded.shown_temporary, sizeof loaded.shown_temporary, "%s/%s", directory,
                 loaded.temporary);
    }
}

}  // namespace

mode_t replacement_mode(mode_t previous) {
    return (previous & kPermissionBits) | kOwnerReadWrite;
}

void remember_loaded_target(int handle, const char* name) {
    if (loaded.directory >= 0) {
        close(loaded.directory);
    }
    loaded = LoadedTarget();
    loaded.handle = handle;
    name_in_case_of(name, kTemporaryName, loaded.temporary);
    name_in_case_of(name, kBackupWorkName, loaded.backup_build);
    name_in_case_of(name, kBackupName, loaded.backup);
    if (fstat(handle, &loaded.identity) != 0) {
        return;
    }
    // A symbolic link is followed to the file it names, once, here.
    char resolved[PATH_MAX];
    struct stat entry;
    const char* directory = ".";
    const char* base = name;
    if (lstat(name, &entry) == 0 && S_ISLNK(entry.st_mode)) {
        if (realpath(name, resolved) == nullptr) {
            return;
        }
        char* slash = strrchr(resolved, '/');
        *slash = 0;
        directory = slash == resolved ? "/" : resolved;
        base = slash + 1;
    }
    if (strlen(base) >= sizeof loaded.name) {
        return;
    }
    snprintf(loaded.name, sizeof loaded.name, "%s", base);
    set_shown_names(directory, base);
    loaded.directory = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (loaded.directory < 0) {
        loaded.directory_error = errno;
        snprintf(loaded.shown_directory, sizeof loaded.shown_directory, "%s", directory);
    }
}

void remember_loaded_bytes(int handle, const uint8_t* bytes, int32_t count) {
    if (handle == loaded.handle && count > 0) {
        loaded.bytes.insert(loaded.bytes.end(), bytes, bytes + count);
    }
}

void forget_loaded_handle(int handle) {
    if (handle == loaded.handle) {
        loaded.handle = -1;
    }
}

WriteReport replace_loaded_target(const uint8_t* image, uint16_t length) {
    if (loaded.directory < 0 && loaded.directory_error != 0) {
        return failed_with(kWriteCreateFailed, loaded.shown_directory, loaded.directory_error);
    }
    if (loaded.directory < 0) {
        return failed(kWriteChanged, kTargetName, kNotResolved);
    }
    HeldSignals held;
    hold_signals(&held);
    WriteReport result = lock_directory();
    if (result.failure == kWriteComplete) {
        result = replace_locked(image, length);
        flock(loaded.directory, LOCK_UN);
    }
    release_signals(held, result.failure != kWriteComplete);
    return result;
}
