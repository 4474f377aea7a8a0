// DOS names looked up without regard to case in Linux directories, and the case style of
// the names the Write creates.
#include "runtime/posix/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr char kNameSeparator[] = ", ";

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

bool is_letter(char c) {
    return is_upper(c) || is_lower(c);
}

char folded(char c) {
    return is_lower(c) ? char(c - 'a' + 'A') : c;
}

char in_case(char letter, bool lower) {
    const char upper = folded(letter);
    return lower ? char(upper - 'A' + 'a') : upper;
}

// A fresh descriptor of `directory` with its own read position, for listing it.
int open_for_listing(int directory) {
    return openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool is_dos_name(const char* name, const char* dos_name) {
    while (*name != 0 && folded(*name) == folded(*dos_name)) {
        ++name;
        ++dos_name;
    }
    return *name == 0 && *dos_name == 0;
}

void name_in_case_of(const char* found, const char* dos_name, char* out) {
    bool lower = false;
    bool found_ended = false;
    size_t i = 0;
    for (; dos_name[i] != 0; ++i) {
        found_ended = found_ended || found[i] == 0;
        if (!found_ended && is_letter(found[i])) {
            lower = is_lower(found[i]);
        }
        out[i] = is_letter(dos_name[i]) ? in_case(dos_name[i], lower) : dos_name[i];
    }
    out[i] = 0;
}

std::string listed_names(const std::vector<std::string>& names) {
    std::string listed;
    for (const std::string& name : names) {
        if (!listed.empty()) {
            listed += kNameSeparator;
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
    std::sort(names.begin(), names.end());
    return names;
}

const char* find_dos_name(int directory, const char* dos_name, char* found) {
    bool listed = false;
    const std::vector<std::string> names = names_for_dos_name(directory, dos_name, &listed);
    if (names.size() > 1) {
        return nullptr;
    }
    if (names.size() == 1 && names[0].size() <= NAME_MAX) {
        memcpy(found, names[0].c_str(), names[0].size() + 1);
        return found;
    }
    return dos_name;
}

StaleName remove_dos_name(int directory, const char* dos_name) {
    bool listed = false;
    std::vector<std::string> names = names_for_dos_name(directory, dos_name, &listed);
    if (!listed) {
        names.push_back(dos_name);
    }
    for (const std::string& name : names) {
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
        if (names.size() > 1) {
            return NameClash{dos_name, listed_names(names)};
        }
    }
    return NameClash{nullptr, std::string()};
}
