// The directory a command-line path names for the Linux build: a directory, or a file
// whose last component is QM.EXE in any case, whose directory is then meant. qmk changes
// into it before the run, so that every name and message of the run is as when it is
// started there.
#pragma once

#include <string>

// The directory part of `path` ("." when there is none, "/" for a file at the root).
std::string directory_of(const char* path);

enum class TargetPath {
    kEntered,     // the current directory is now the one named
    kNotTarget,   // the path names something else that exists: neither a directory nor QM.EXE
    kNoDirectory  // the directory named cannot be entered; see EnteredDirectory::error
};

struct EnteredDirectory {
    TargetPath result;
    std::string directory;  // kNoDirectory: the directory that could not be entered
    int error;              // kNoDirectory: why (an errno value)
};

// Changes into the directory `path` names.
EnteredDirectory enter_target_directory(const char* path);
