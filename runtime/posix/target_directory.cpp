// Entering the directory that qmk's command-line path names.
#include "runtime/posix/target_directory.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/dos_names.h"
#include "target/target_files.h"

namespace {

EnteredDirectory change_into(const std::string& directory) {
    if (chdir(directory.c_str()) != 0) {
        return EnteredDirectory{TargetPath::kNoDirectory, directory, errno};
    }
    return EnteredDirectory{TargetPath::kEntered, std::string(), 0};
}

}  // namespace

// "a/b/QM.EXE" gives "a/b", "QM.EXE" gives ".", and "/QM.EXE" gives "/".
std::string directory_of(const char* path) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        return ".";
    }
    if (slash == path) {
        return "/";
    }
    return std::string(path, size_t(slash - path));
}

EnteredDirectory enter_target_directory(const char* path) {
    struct stat info;
    const bool exists = stat(path, &info) == 0;
    // errno is kept right after stat. It is reported only when the path does not exist and its
    // last component is not QM.EXE.
    const int error = errno;
    if (exists && S_ISDIR(info.st_mode)) {
        return change_into(path);
    }
    const char* slash = strrchr(path, '/');
    const char* last = slash == nullptr ? path : slash + 1;
    // A last component QM.EXE in any case enters its directory whether or not the file exists;
    // "sub/qm.exe" enters "sub".
    if (is_dos_name(last, kTargetName)) {
        return change_into(directory_of(path));
    }
    if (exists) {
        return EnteredDirectory{TargetPath::kNotTarget, std::string(), 0};
    }
    // The path neither exists nor ends in QM.EXE, so the whole path is the directory that could
    // not be entered.
    return EnteredDirectory{TargetPath::kNoDirectory, path, error};
}
