// The record of the loaded target and the resolution of a symbolic link "QM.EXE"; see
// loaded_target.h.
#include "runtime/posix/loaded_target.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// The single record of the run; every function here reads or replaces it.
LoadedTarget loaded;

}  // namespace

const LoadedTarget& loaded_target() {
    return loaded;
}

bool target_in_current_directory() {
    return strcmp(loaded.directory_path, ".") == 0;
}

void remember_loaded_target(int handle, const char* name) {
    // A target loaded before has its directory descriptor closed, and the reset below drops its
    // bytes and names.
    if (loaded.directory >= 0) {
        close(loaded.directory);
    }
    loaded = LoadedTarget();
    loaded.handle = handle;
    // On any early return the record keeps directory -1 with directory_error 0, which
    // replace_loaded_target reports as not resolved.
    if (strlen(name) >= sizeof loaded.opened_name) {
        return;
    }
    snprintf(loaded.opened_name, sizeof loaded.opened_name, "%s", name);
    if (fstat(handle, &loaded.identity) != 0) {
        return;
    }
    // A symbolic link is followed to the file it names, once, here.
    char resolved[PATH_MAX];
    struct stat entry;
    const char* directory = ".";
    const char* base = name;
    // realpath gives an absolute path, so a slash is always found. "/opt/QM.EXE" splits into
    // "/opt" and "QM.EXE", and "/QM.EXE" into "/" and "QM.EXE". A name that is not a link keeps
    // "." and itself.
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
    snprintf(loaded.directory_path, sizeof loaded.directory_path, "%s", directory);
    if (target_in_current_directory()) {
        snprintf(loaded.shown_target, sizeof loaded.shown_target, "%s", base);
    } else {
        snprintf(loaded.shown_target, sizeof loaded.shown_target, "%s/%s", directory, base);
    }
    // The names above are set even when this open fails; its errno is kept for the Write to
    // report.
    loaded.directory = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (loaded.directory < 0) {
        loaded.directory_error = errno;
    }
}

void remember_loaded_bytes(int handle, const uint8_t* bytes, int32_t count) {
    // Bytes read through any other descriptor are not recorded, nor a failed or empty read.
    if (handle == loaded.handle && count > 0) {
        loaded.bytes.insert(loaded.bytes.end(), bytes, bytes + count);
    }
}

void forget_loaded_handle(int handle) {
    // Later reads through a descriptor with the same number are then not appended to the target's
    // bytes.
    if (handle == loaded.handle) {
        loaded.handle = -1;
    }
}
