// The target as it was loaded: the descriptor it was read through, the directory that
// holds it, its name there, its identity (device, inode, size, mode, owner) and the bytes
// read. The Write checks the file against this record under its lock and replaces it.
//
// The target is resolved once, when it is loaded: a symbolic link "QM.EXE" names the file
// that is read, locked, checked and replaced in its own directory, and stays a link.
#pragma once

#include <limits.h>
#include <stdint.h>
#include <sys/stat.h>

#include <vector>

struct LoadedTarget {
    int handle = -1;     // the descriptor it is read through, until closed
    int directory = -1;  // read-only descriptor of the directory that holds it; -1 if unknown
    // Why that directory could not be opened (its lock needs a read-only descriptor); 0
    // when it was opened or never found.
    int directory_error = 0;
    // That directory as the user named it: "." for the current one, else a path.
    char directory_path[PATH_MAX] = {};
    char name[NAME_MAX + 1] = {};  // its name in that directory
    // The name it was opened under in the current directory, in the case found on the disk
    // ("qm.exe", or a symbolic link's own name): the names the Write makes take its case.
    char opened_name[NAME_MAX + 1] = {};
    // The target's name for messages: the plain name in the current directory, else with
    // the directory.
    char shown_target[PATH_MAX + NAME_MAX + 2] = {};
    struct stat identity = {};  // device, inode, size, mode, owner, modification time
    std::vector<uint8_t> bytes;
};

// The one loaded target of the run.
const LoadedTarget& loaded_target();

// True when the target's directory is the current directory.
bool target_in_current_directory();

// Records the file just opened for reading under `name` (an entry of the current
// directory, as found on the disk) on descriptor `handle` as the target the Write replaces.
void remember_loaded_target(int handle, const char* name);
// Records bytes read from `handle`; those read from the target are what the Write checks
// the file against under the lock.
void remember_loaded_bytes(int handle, const uint8_t* bytes, int32_t count);
// Records that `handle` is closed.
void forget_loaded_handle(int handle);
