// DOS names looked up without regard to case in Linux directories.
#include "runtime/posix/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A fresh descriptor of `directory` with its own read position, for listing it.
int open_for_listing(int directory) {
    // closedir later closes this descriptor, so the caller's `directory` stays open and its read
    // position is never moved.
    return openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string listed_names(const std::vector<std::string>& names) {
    std::string listed;
    for (const std::string& name : names) {
        // The separator goes only between names: {"QM.EXE", "qm.exe"} gives "QM.EXE, qm.exe".
        if (!listed.empty()) {
            listed += kNameListSeparator;
        }
        listed += name;
    }
    return listed;
}

std::vector<std::string> names_for_dos_name(int directory, const char* dos_name, bool* listed) {
    std::vector<std::string> names;
    *listed = false;
    const int handle = open_for_listing(directory);
    if (handle < 0) {
        return names;
    }
    DIR* entries = fdopendir(handle);
    if (entries == nullptr) {
        // When fdopendir fails the handle is still ours to close.
        close(handle);
        return names;
    }
    *listed = true;
    while (const struct dirent* entry = readdir(entries)) {
        if (is_dos_name(entry->d_name, dos_name)) {
            names.push_back(entry->d_name);
        }
    }
    closedir(entries);
    // Byte order makes the clash message independent of the order in which the file system lists
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

const char* find_dos_name(int directory, const char* dos_name, char* found) {
    bool listed = false;
    const std::vector<std::string> names = names_for_dos_name(directory, dos_name, &listed);
    // Several entries answer to the name: the caller gets null and must not pick one.
    if (names.size() > 1) {
        return nullptr;
    }
    // The copy needs size() + 1 bytes, which fits `found`'s NAME_MAX + 1; a longer entry falls
    // back to `dos_name`.
    if (names.size() == 1 && names[0].size() <= NAME_MAX) {
        memcpy(found, names[0].c_str(), names[0].size() + 1);
        return found;
    }
    return dos_name;
}

StaleName remove_dos_name(int directory, const char* dos_name) {
    bool listed = false;
    std::vector<std::string> names = names_for_dos_name(directory, dos_name, &listed);
    // When the directory cannot be read, the DOS name as spelled is the only candidate.
    if (!listed) {
        names.push_back(dos_name);
    }
    for (const std::string& name : names) {
        // ENOENT means the entry is already gone and counts as removed; the first other error
        // stops the removal.
        if (unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) {
            return StaleName{errno, name};
        }
    }
    return StaleName{0, std::string()};
}

NameClash find_name_clash(int directory, std::initializer_list<const char*> dos_names) {
    for (const char* dos_name : dos_names) {
        bool listed = false;
        const std::vector<std::string> names = names_for_dos_name(directory, dos_name, &listed);
        // Exactly one entry, or none, is no clash.
        if (names.size() > 1) {
            return NameClash{dos_name, listed_names(names)};
        }
    }
    return NameClash{nullptr, std::string()};
}
