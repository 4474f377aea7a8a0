// Copying a file's owner, group, extended attributes and permission bits; see
// file_identity.h. Only the kernel's own calls: the access ACL is the extended attribute
// system.posix_acl_access and travels with the others, byte for byte.
#include "runtime/posix/file_identity.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace {

using Bytes = std::vector<char>;

// The names of the extended attributes of `handle`, each NUL-terminated, one after the
// other. A file system without attributes has none. Returns 0 or the error.
int list_attributes(int handle, Bytes* names) {
    for (;;) {
        const ssize_t size = flistxattr(handle, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) {
            names->clear();
            return 0;
        }
        if (size < 0) {
            return errno;
        }
        names->resize(size_t(size));
        const ssize_t got = size == 0 ? 0 : flistxattr(handle, names->data(), names->size());
        if (got >= 0) {
            names->resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE) {  // ERANGE: the list grew between the two calls
            return errno;
        }
    }
}

// The value of attribute `name` of `handle`. Returns 0, or the error (ENODATA when the
// file has no such attribute).
int read_attribute(int handle, const char* name, Bytes* value) {
    for (;;) {
        const ssize_t size = fgetxattr(handle, name, nullptr, 0);
        if (size < 0) {
            return errno;
        }
        value->resize(size_t(size));
        const ssize_t got = size == 0 ? 0 : fgetxattr(handle, name, value->data(), value->size());
        if (got >= 0) {
            value->resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
}

// True when an attribute of the original that cannot be read is none of our business:
// one this process may not see (trusted.* for a user) or one that went away.
bool unreadable_is_skipped(int error) {
    return error == EPERM || error == EACCES || error == ENODATA || error == ENOTSUP;
}

int copy_owner(const struct stat& original, int copy) {
    struct stat now;
    if (fstat(copy, &now) != 0) {
        return errno;
    }
    if (now.st_uid == original.st_uid && now.st_gid == original.st_gid) {
        return 0;
    }
    if (fchown(copy, original.st_uid, original.st_gid) == 0) {
        return 0;
    }
    const int error = errno;
    // A process that may not give the file away keeps at least the group where it can.
    (void)!fchown(copy, uid_t(-1), original.st_gid);
    return error;
}

int copy_attributes(int original, int copy) {
    Bytes names;
    int error = list_attributes(original, &names);
    if (error != 0) {
        return error;
    }
    Bytes value;
    Bytes present;
    for (size_t at = 0; at < names.size(); at += strlen(&names[at]) + 1) {
        const char* name = &names[at];
        error = read_attribute(original, name, &value);
        if (error != 0) {
            if (unreadable_is_skipped(error)) {
                continue;
            }
            return error;
        }
        if (read_attribute(copy, name, &present) == 0 && present == value) {
            continue;
        }
        if (fsetxattr(copy, name, value.data(), value.size(), 0) != 0) {
            return errno;
        }
    }

    Bytes extra;
    error = list_attributes(copy, &extra);
    if (error != 0) {
        return error;
    }
    for (size_t at = 0; at < extra.size(); at += strlen(&extra[at]) + 1) {
        const char* name = &extra[at];
        if (fgetxattr(original, name, nullptr, 0) < 0 && errno == ENODATA &&
            fremovexattr(copy, name) != 0) {
            return errno;
        }
    }
    return 0;
}

int copy_mode(int copy, mode_t mode) {
    if (fchmod(copy, mode) == 0) {
        return 0;
    }
    const int error = errno;
    struct stat now;
    if (fstat(copy, &now) == 0 && (now.st_mode & kChmodBits) == mode) {
        return 0;
    }
    return error;
}

}  // namespace

int copy_file_identity(int original, int copy, mode_t mode) {
    struct stat source;
    if (fstat(original, &source) != 0) {
        return errno;
    }
    // Owner first (a change of owner clears set-id bits and file capabilities), then the
    // attributes (an ACL sets the group bits), then the bits (they set the ACL's owner,
    // mask and other entries to match).
    int error = copy_owner(source, copy);
    const int attributes_error = copy_attributes(original, copy);
    const int mode_error = copy_mode(copy, mode);
    if (error == 0) {
        error = attributes_error;
    }
    if (error == 0) {
        error = mode_error;
    }
    return error;
}
