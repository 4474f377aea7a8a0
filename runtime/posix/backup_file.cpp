// Building, installing and undoing the Write's backup; see backup_file.h.
#include "runtime/posix/backup_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/file_copy.h"
#include "runtime/posix/file_identity.h"
#include "runtime/posix/loaded_target.h"
#include "runtime/posix/write_report.h"

namespace {

// True when renameat2 cannot exchange on this file system (FAT through FUSE, some network
// file systems): the backup is then renamed over the earlier one.
bool exchange_unsupported(int error) {
    // Only these three errors fall back to a plain rename; any other failure of the exchange ends
    // the install as a rename failure.
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

}  // namespace

WriteReport build_backup(const BackupNames& names, int original, bool copy_only) {
    const LoadedTarget& loaded = loaded_target();
    // A hard link gives the swap name the target's own inode, so no bytes are copied; when linking
    // fails (an existing swap name, a file system without links, another device) the backup is
    // written as a copy instead.
    if (!copy_only && linkat(loaded.directory, loaded.name, AT_FDCWD, names.swap, 0) == 0) {
        return write_complete();
    }
    // Only the permission bits of the loaded mode are kept; `original` is what the owner and
    // attributes are copied from, and the modification time is the target's.
    const NewFileMetadata metadata = {loaded.identity.st_mode & kPermissionBits, original,
                                      &loaded.identity.st_mtim};
    // The error is collected but never looked at, so an owner or attribute that cannot be copied
    // does not fail the backup.
    int identity_error = 0;  // a backup keeps what it can
    return write_new_file(AT_FDCWD, names.swap, names.swap, loaded.bytes.data(),
                          loaded.bytes.size(), metadata, &identity_error);
}

WriteReport install_backup(const BackupNames& names, InstalledBackup* installed) {
    struct stat earlier;
    // The earlier name is examined without following links: a symbolic link there counts as
    // existing but not regular, and it is simply renamed over.
    installed->existed = fstatat(AT_FDCWD, names.backup, &earlier, AT_SYMLINK_NOFOLLOW) == 0;
    installed->earlier_kept = false;
    if (installed->existed && S_ISREG(earlier.st_mode)) {
        // One step gives the backup name the built file and the swap name the earlier backup, so
        // the backup name is never missing.
        if (renameat2(AT_FDCWD, names.swap, AT_FDCWD, names.backup, RENAME_EXCHANGE) == 0) {
            installed->earlier_kept = true;
            return write_complete();
        }
        // On any other error the built swap file is removed and the earlier backup stays as it
        // was.
        if (!exchange_unsupported(errno)) {
            const WriteReport result = write_failed_with(kWriteRenameFailed, names.backup, errno);
            unlinkat(AT_FDCWD, names.swap, 0);
            return result;
        }
    }
    // This path is taken when there was no earlier backup, when it was not a regular file, or when
    // the exchange is unsupported; `existed` may stay true with `earlier_kept` false, and the
    // earlier file is then lost.
    if (renameat(AT_FDCWD, names.swap, AT_FDCWD, names.backup) != 0) {
        const WriteReport result = write_failed_with(kWriteRenameFailed, names.backup, errno);
        unlinkat(AT_FDCWD, names.swap, 0);
        return result;
    }
    return write_complete();
}

void restore_earlier_backup(const BackupNames& names, const InstalledBackup& installed) {
    // The swap name holds the earlier backup after the exchange, and renaming it back replaces the
    // built one.
    if (installed.earlier_kept) {
        renameat(AT_FDCWD, names.swap, AT_FDCWD, names.backup);
    } else if (!installed.existed) {
        unlinkat(AT_FDCWD, names.backup, 0);
    }
}

void drop_earlier_backup(const BackupNames& names) {
    struct stat left;
    // By POSIX, renaming one link of a file onto another link of the same file does nothing, so a
    // swap name can survive the install; it is removed whichever file it holds.
    if (fstatat(AT_FDCWD, names.swap, &left, AT_SYMLINK_NOFOLLOW) == 0) {
        unlinkat(AT_FDCWD, names.swap, 0);
    }
}
