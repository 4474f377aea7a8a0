// DOS file names in Linux directories, by the rules of runtime/dos_names: the joined names of
// a message, and the directory scans that look the target's files up, remove them and find
// clashes.
#pragma once

#include <stddef.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/dos_names.h"
#include "runtime/write_reasons.h"

// The names joined for a message: "QM.EXE, qm.exe".
std::string listed_names(const std::vector<std::string>& names);

// The entries of `directory` (a descriptor, or AT_FDCWD) that answer to `dos_name`, in
// byte order. `*listed` tells whether the directory could be read; when it could not (a
// directory that may be searched but not read), the list is empty.
std::vector<std::string> names_for_dos_name(int directory, const char* dos_name, bool* listed);

// The name to open for `dos_name` in `directory`: the one entry that answers to it, copied
// into `found` (room for NAME_MAX + 1 bytes); `dos_name` itself when none does or the
// directory cannot be read; 0 when several do.
const char* find_dos_name(int directory, const char* dos_name, char* found);

// What remove_dos_name could not remove: the entry, as it is on the disk, and the system's
// error number; `error` 0 when nothing was in the way.
struct StaleName {
    int error;
    std::string name;
};

// Removes every entry of `directory` that answers to `dos_name` (only this program's own
// temporary names are passed); the DOS name itself when the directory cannot be read. An
// entry already gone is no failure; the first one that cannot be removed (a directory under
// the name) ends the removal and is returned.
StaleName remove_dos_name(int directory, const char* dos_name);

// A DOS name that several entries of a directory answer to: DOS could not tell them apart.
struct NameClash {
    const char* dos_name;  // 0 when there is no clash
    std::string names;     // those entries, as listed_names joins them
};

// The first of `dos_names` that several entries of `directory` answer to.
NameClash find_name_clash(int directory, std::initializer_list<const char*> dos_names);
