// "QM.BAK" during the Write. The previous file is made under the swap name "QM.BK$" in the
// current directory (a hard link, or a copy read back) and exchanged with the earlier backup,
// which stays under the swap name until the target has been replaced: then it is dropped, or
// put back when the last step failed. "QM.BAK" is a complete file at every instant.
#pragma once

#include "runtime/system.h"

// The backup's name and its swap name, both in the current directory, in the case the
// Write chose for them.
struct BackupNames {
    const char* backup;
    const char* swap;
};

// What install_backup did, for restore_earlier_backup.
struct InstalledBackup {
    bool existed = false;       // a backup was there before the Write
    bool earlier_kept = false;  // and is now under the swap name, exchanged
};

// Makes the swap name the previous file (the loaded target, open read-only as
// `original`): a hard link unless `copy_only`, else (or when linking fails) a copy, read
// back, with the previous mode, modification time and, where permitted, owner and
// attributes.
WriteReport build_backup(const BackupNames& names, int original, bool copy_only);

// Puts the built backup in place of the backup, keeping an earlier regular one under the
// swap name. Where the file system cannot exchange two names (FAT), the built backup is
// renamed over the earlier one, which is then gone.
WriteReport install_backup(const BackupNames& names, InstalledBackup* installed);

// After a failed last step: the earlier backup (or none) is "QM.BAK" again, as far as
// install_backup could keep it.
void restore_earlier_backup(const BackupNames& names, const InstalledBackup& installed);

// After the target is replaced: the earlier backup goes. The swap name may also be left
// where the backup already was the previous file, and the rename changed nothing.
void drop_earlier_backup(const BackupNames& names);
