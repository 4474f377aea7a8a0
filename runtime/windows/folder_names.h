// DOS file names in the current folder, by the rules of runtime/dos_names: Windows finds names
// in any case by itself, but a folder may be case-sensitive (and is, under wine), so the
// target's files are looked up by listing the folder, as on Linux: the name to open, the
// clashes DOS could not tell apart, and the Write's own temporary names to remove.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

// The entries of the current folder that answer to `dos_name`, in the order listed. `*listed`
// tells whether the folder could be listed; when it could not, the list is empty.
std::vector<std::wstring> names_for_dos_name(const char* dos_name, bool* listed);

// The name to open for `dos_name`: the one entry that answers to it; `dos_name` itself when
// none does or the folder cannot be listed; an empty name when several do.
std::wstring find_dos_name(const char* dos_name);

// Removes every entry that answers to `dos_name` (only this program's own temporary names are
// passed). Returns 0, or the error of the first entry that could not be removed (a folder
// under the name), its name in `*in_the_way`.
DWORD remove_dos_name(const char* dos_name, std::wstring* in_the_way);

// A DOS name that several entries of the folder answer to.
struct NameClash {
    const char* dos_name;  // 0 when there is no clash
    std::string names;     // those entries, joined as messages show them (UTF-8)
};

// The first of `dos_names` that several entries of the current folder answer to.
NameClash find_name_clash(std::initializer_list<const char*> dos_names);
