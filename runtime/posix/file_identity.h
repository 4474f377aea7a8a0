// A file's identity apart from its bytes and name: owner, group, permission bits and its
// extended attributes, among them the access ACL (system.posix_acl_access) and a
// security label. The Write gives the new "QM.EXE" the identity of the old one, or does not
// replace the old one by a new file at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// A mode's permission bits (read, write, execute for owner, group and others), and those
// with the set-user-ID, set-group-ID and sticky bits that fchmod also sets.
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kChmodBits = 07777;

// True when the two descriptions are of one file (device and inode), whatever its names.
inline bool is_same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the open file `copy` the owner, group and every extended attribute of the open
// file `original` that this process can read, removes any attribute `original` lacks
// (such as an ACL inherited from the directory's default), and then sets the permission
// bits `mode`. Data must be written before: a write can clear a file capability.
//
// Returns 0 when `copy` ends with all of that, else the error of the first thing that
// could not be set. A file system that holds no owners, modes or attributes (FAT) is no
// error when `copy` already has what it would have been given.
int copy_file_identity(int original, int copy, mode_t mode);
