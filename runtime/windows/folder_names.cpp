// The current folder's names for the target's DOS names.
#include "runtime/windows/folder_names.h"

#include <algorithm>

#include "runtime/dos_names.h"
#include "runtime/windows/wide_text.h"

std::vector<std::wstring> names_for_dos_name(const char* dos_name, bool* listed) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    // Matching "*" lists every entry of the current folder, directories included; FindExInfoBasic
    // leaves out the short alternate names.
    const HANDLE search =
        FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    *listed = search != INVALID_HANDLE_VALUE;
    if (!*listed) {
        return names;
    }
    do {
        // Each wide name is compared in UTF-8 by the DOS-name rules, and the wide form is kept for
        // opening or removing.
        if (is_dos_name(utf8_of(entry.cFileName).c_str(), dos_name)) {
            names.push_back(entry.cFileName);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // In the order of their UTF-8 bytes, as the Linux build lists them.
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return utf8_of(a) < utf8_of(b); });
    return names;
}

std::wstring find_dos_name(const char* dos_name) {
    bool listed = false;
    const std::vector<std::wstring> names = names_for_dos_name(dos_name, &listed);
    // When no entry answers, whether or not the folder was listed, the DOS name itself is
    // returned, widened.
    if (names.empty()) {
        return wide_of(dos_name);
    }
    // Two or more answering entries give an empty name, so the caller cannot open any of them.
    return names.size() == 1 ? names[0] : std::wstring();
}

DWORD remove_dos_name(const char* dos_name, std::wstring* in_the_way) {
    bool listed = false;
    std::vector<std::wstring> names = names_for_dos_name(dos_name, &listed);
    // A folder that cannot be listed still gets the DOS name itself removed, as Windows resolves
    // it.
    if (!listed) {
        names.push_back(wide_of(dos_name));
    }
    for (const std::wstring& name : names) {
        if (!DeleteFileW(name.c_str())) {
            const DWORD error = GetLastError();
            // A name already gone counts as removed; any other error stops at that entry and
            // leaves the later ones in place.
            if (error != ERROR_FILE_NOT_FOUND) {
                *in_the_way = name;
                return error;
            }
        }
    }
    return 0;
}

NameClash find_name_clash(std::initializer_list<const char*> dos_names) {
    for (const char* dos_name : dos_names) {
        bool listed = false;
        const std::vector<std::wstring> names = names_for_dos_name(dos_name, &listed);
        // For "QM.BAK" with entries "qm.bak" and "QM.BAK", the clash carries both, joined in UTF-8
        // byte order: "QM.BAK" first, then "qm.bak".
        if (names.size() > 1) {
            std::string joined;
            for (const std::wstring& name : names) {
                joined += (joined.empty() ? "" : kNameListSeparator) + utf8_of(name);
            }
            return NameClash{dos_name, joined};
        }
    }
    // A null dos_name means that no DOS name clashes.
    return NameClash{nullptr, std::string()};
}
