// The folder a command-line path names for the Windows build: a folder, or a file whose last
// component is QM.EXE in any case, whose folder is then meant ('\' and '/' both separate). qmk
// changes into it before the run, as the Linux build does.
#pragma once

#include <windows.h>

#include <string>

enum class TargetPath {
    kEntered,     // the current folder is now the one named
    kNotTarget,   // the path names something else that exists: neither a folder nor QM.EXE
    kNoDirectory  // the folder named cannot be entered; see EnteredFolder
};

struct EnteredFolder {
    TargetPath result;
    std::string folder;  // kNoDirectory: the folder that could not be entered (UTF-8)
    DWORD error;         // kNoDirectory: why
};

// Changes into the folder `path` (UTF-8) names.
EnteredFolder enter_target_folder(const char* path);
