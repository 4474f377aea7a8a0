// Entering the folder that qmk's command-line path names.
#include "runtime/windows/target_folder.h"

#include <string.h>

#include "runtime/dos_names.h"
#include "runtime/windows/wide_text.h"
#include "target/target_files.h"

namespace {

EnteredFolder change_into(const std::string& folder) {
    if (!SetCurrentDirectoryW(wide_of(folder).c_str())) {
        // On failure the folder's name and GetLastError are kept for the caller's report.
        return EnteredFolder{TargetPath::kNoDirectory, folder, GetLastError()};
    }
    return EnteredFolder{TargetPath::kEntered, std::string(), 0};
}

}  // namespace

EnteredFolder enter_target_folder(const char* path) {
    const DWORD attributes = GetFileAttributesW(wide_of(path).c_str());
    // The error is read right after the attribute query, before other calls can change it. It is
    // used only at the end, when the path neither exists nor names QM.EXE.
    const DWORD error = GetLastError();
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return change_into(path);
    }
    const std::string text = path;
    // The last '\', '/' or ':' splits the folder from the name. For example, "games\QM.EXE" gives
    // separator 5 and the name "QM.EXE".
    const size_t separator = text.find_last_of("\\/:");
    const std::string last = separator == std::string::npos ? text : text.substr(separator + 1);
    if (is_dos_name(last.c_str(), kTargetName)) {
        if (separator == std::string::npos) {
            // A bare "qm.exe" means the current folder, so there is nothing to enter.
            return EnteredFolder{TargetPath::kEntered, std::string(), 0};
        }
        // "C:QM.EXE" means drive C's current folder, "\QM.EXE" the root.
        const bool keep_separator =
            separator == 0 || text[separator] == ':' || (separator == 2 && text[1] == ':');
        return change_into(text.substr(0, keep_separator ? separator + 1 : separator));
    }
    if (exists) {
        return EnteredFolder{TargetPath::kNotTarget, std::string(), 0};
    }
    return EnteredFolder{TargetPath::kNoDirectory, path, error};
}
