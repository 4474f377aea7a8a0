// The Write on Windows, step by step:
//
//   1. take the folder's lock (a named mutex of the folder's full path, at most kLockWaitMs):
//      one qmk writes in a folder at a time;
//   2. check that the target is still the file that was loaded (same volume and file index,
//      same bytes), and refuse, before anything changes, what the system would refuse later:
//      a read-only target, a target another program holds open without sharing it, a
//      "QM.BAK" that is a folder or read-only, two names for "QM.EXE" or "QM.BAK" (a
//      case-sensitive folder); remove this program's own stale names "QM.$$$" and "QM.BK$"
//      in any case;
//   3. write "QM.$$$" beside the target, flush it, close it and read it back;
//   4. make "QM.BK$" the previous file: a hard link, or, where the volume has none, a copy
//      written, flushed and read back with the previous attributes and times;
//   5. rename "QM.BK$" over "QM.BAK" (write-through): the backup is the previous file (the
//      earlier backup is gone from here on, as on a Linux volume that cannot exchange names);
//   6. ReplaceFileW puts "QM.$$$" in the target's place, keeping the target's attributes,
//      security descriptor, alternate data streams, creation time and short name. Where the
//      volume cannot (ReplaceFileW refused as unsupported), "QM.$$$" is given the previous
//      attributes and creation time and renamed over the target (write-through). While
//      another program has the target open for a moment (another qmk loading it, a virus
//      scanner), the replacement is refused: it is tried again for up to a second.
// The backup is made before the target is replaced and not by ReplaceFileW's own backup
// name: with one, ReplaceFileW renames the target to the backup's name before the new file
// takes the target's name, and a process ended between the two leaves no "QM.EXE".
// Every rename here replaces a complete file by a complete file: a process ended at any
// point leaves "QM.EXE" old or new and "QM.BAK" whole, and at most the temporary names,
// which the next Write removes.
#include "runtime/windows/write_sequence.h"

#include <stdio.h>
#include <wctype.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/dos_names.h"
#include "runtime/windows/folder_names.h"
#include "runtime/windows/loaded_target.h"
#include "runtime/windows/wide_text.h"
#include "runtime/windows/write_reasons_windows.h"
#include "runtime/write_reasons.h"
#include "target/target_files.h"

namespace {

// Signalled when no Write is running: a closing console waits for it.
HANDLE write_done = nullptr;

// During the Write, Ctrl+C and Ctrl+Break are put off (they end the process only once the
// Write is over, as they come again), and a closing console, a logoff or a shutdown waits
// for the Write to end (the system gives a closing console a few seconds).
BOOL WINAPI hold_during_write(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    WaitForSingleObject(write_done, 4000);
    return FALSE;
}

WriteReport failed_with(WriteFailure failure, const std::wstring& file, DWORD error) {
    return write_failed(failure, kept_text(utf8_of(file)), system_reason(error));
}

WriteReport failed_because(WriteFailure failure, const std::wstring& file, const char* reason) {
    return write_failed(failure, kept_text(utf8_of(file)), reason);
}

bool write_ok(const WriteReport& report) {
    return report.failure == kWriteComplete;
}

// The reason for an error opening or replacing a file another program holds.
const char* open_reason(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? kInUseReason
                                                                             : system_reason(error);
}

// The names of this Write, in the case of the target's name ("qm.$$$" beside "qm.exe"); the
// backup is the one already there in any case.
struct WriteNames {
    std::wstring target;
    std::wstring temporary;
    std::wstring swap;
    std::wstring backup;
};

std::wstring in_case_of_target(const char* dos_name) {
    char name[16];
    name_in_case_of(loaded_target().shown.c_str(), dos_name, name);
    return wide_of(name);
}

// Step 1: the folder's named mutex, 0 when another qmk kept it for kLockWaitMs.
HANDLE take_folder_lock(WriteReport* report) {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(L".", sizeof path / sizeof path[0], path, nullptr);
    // FNV-1a of the path in upper case: a mutex name has no backslashes and a limited length.
    uint64_t hash = 14695981039346656037ull;
    for (DWORD i = 0; i < length && i < sizeof path / sizeof path[0]; ++i) {
        hash = (hash ^ uint64_t(towupper(path[i]))) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, sizeof name / sizeof name[0], L"Local\\qmk-write-%016llx",
             (unsigned long long)hash);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
        *report = failed_with(kWriteCantOpenFile, L".", GetLastError());
        return nullptr;
    }
    const DWORD waited = WaitForSingleObject(mutex, kLockWaitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        *report = write_failed(kWriteInUse, nullptr, nullptr);
        return nullptr;
    }
    *report = write_complete();
    return mutex;
}

// Step 2, the target: still the file loaded, with the same bytes, and replaceable.
WriteReport check_target(WriteNames* names) {
    const LoadedTarget& loaded = loaded_target();
    const NameClash clash = find_name_clash({kTargetName, kBackupName});
    if (clash.dos_name != nullptr) {
        return write_failed(kWriteChanged, kept_text(clash.names), kSameDosNameReason);
    }
    names->target = find_dos_name(kTargetName);
    const HANDLE file = CreateFileW(names->target.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return write_failed(kWriteChanged, loaded.shown.c_str(), kGoneReason);
        }
        return failed_because(kWriteCantOpenFile, names->target, open_reason(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = is_loaded_file(file) && GetFileInformationByHandle(file, &info);
    std::vector<uint8_t> bytes(loaded.bytes.size() + 1);
    DWORD got = 0;
    const bool read = same && ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    if (!same) {
        return write_failed(kWriteChanged, loaded.shown.c_str(), kOtherFileReason);
    }
    if (!read || got != loaded.bytes.size() ||
        !std::equal(loaded.bytes.begin(), loaded.bytes.end(), bytes.begin())) {
        return write_failed(kWriteChanged, loaded.shown.c_str(), kOtherBytesReason);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return failed_because(kWriteCantOpenFile, names->target, kReadOnlyReason);
    }
    // Another program that holds the file without letting it be renamed (or not at all)
    // would make the last step fail: found now, before anything changes.
    const HANDLE probe = CreateFileW(names->target.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return failed_because(kWriteCantOpenFile, names->target, open_reason(GetLastError()));
    }
    CloseHandle(probe);
    return write_complete();
}

// Step 2, the backup's name and the stale names.
WriteReport check_backup_and_clear(WriteNames* names) {
    names->temporary = in_case_of_target(kTemporaryName);
    names->swap = in_case_of_target(kBackupSwapName);
    bool listed = false;
    const std::vector<std::wstring> backups = names_for_dos_name(kBackupName, &listed);
    names->backup = backups.empty() ? in_case_of_target(kBackupName) : backups[0];
    const DWORD attributes = GetFileAttributesW(names->backup.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return failed_because(kWriteCantOpenFile, names->backup, kNotAFileReason);
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return failed_because(kWriteCantOpenFile, names->backup, kReadOnlyReason);
        }
    }
    for (const char* stale : {kTemporaryName, kBackupSwapName}) {
        std::wstring in_the_way;
        const DWORD error = remove_dos_name(stale, &in_the_way);
        if (error != 0) {
            return failed_with(kWriteCantOpenFile, in_the_way, error);
        }
    }
    return write_complete();
}

// Writes a new file `name` with `length` bytes of `bytes`, flushed, closed and read back;
// removed again when any of that fails.
WriteReport write_new_file(const std::wstring& name, const uint8_t* bytes, DWORD length) {
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failed_with(kWriteCantOpenFile, name, GetLastError());
    }
    WriteReport result = write_complete();
    DWORD done = 0;
    while (write_ok(result) && done < length) {
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, length - done, &written, nullptr) || written == 0) {
            result = failed_with(kWriteWriteFailed, name, GetLastError());
        }
        done += written;
    }
    if (write_ok(result) && !FlushFileBuffers(file)) {
        result = failed_with(kWriteWriteFailed, name, GetLastError());
    }
    if (write_ok(result)) {
        std::vector<uint8_t> back(length + 1);
        DWORD got = 0;
        LARGE_INTEGER start = {};
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
            !ReadFile(file, back.data(), length + 1, &got, nullptr) || got != length ||
            !std::equal(bytes, bytes + length, back.begin())) {
            result = failed_because(kWriteWriteFailed, name, kReadBackDiffersReason);
        }
    }
    if (!CloseHandle(file) && write_ok(result)) {
        result = failed_with(kWriteCloseFailed, name, GetLastError());
    }
    if (!write_ok(result)) {
        DeleteFileW(name.c_str());
    }
    return result;
}

// Gives `name` the previous file's attributes (read-only aside: it is written once more) and
// creation and modification times.
void copy_identity(const std::wstring& name, const std::wstring& previous, bool with_write_time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(previous.c_str(), GetFileExInfoStandard, &data)) {
        return;
    }
    const HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, &data.ftCreationTime, nullptr,
                    with_write_time ? &data.ftLastWriteTime : nullptr);
        CloseHandle(file);
    }
    const DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    SetFileAttributesW(name.c_str(), data.dwFileAttributes & kept);
}

// Step 4.
WriteReport build_backup(const WriteNames& names) {
    if (CreateHardLinkW(names.swap.c_str(), names.target.c_str(), nullptr)) {
        return write_complete();
    }
    const LoadedTarget& loaded = loaded_target();
    WriteReport result =
        write_new_file(names.swap, loaded.bytes.data(), DWORD(loaded.bytes.size()));
    if (write_ok(result)) {
        copy_identity(names.swap, names.target, true);
    }
    return result;
}

// ReplaceFileW's errors that say the volume or system cannot replace this way, rather than
// that this file may not be replaced.
bool replace_unsupported(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_CALL_NOT_IMPLEMENTED ||
           error == ERROR_DIRECTORY;
}

// An error that another program's passing look at the file gives (a qmk loading it, a
// virus scanner): the replacement is tried again for a while.
bool passing_hold(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Step 6, one try.
DWORD try_replace(const WriteNames& names) {
    if (ReplaceFileW(names.target.c_str(), names.temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (!replace_unsupported(error)) {
        return error;
    }
    copy_identity(names.temporary, names.target, false);
    if (MoveFileExW(names.temporary.c_str(), names.target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    return GetLastError();
}

// Step 6: tried for up to a second while another program has a passing hold on the file.
WriteReport replace_target(const WriteNames& names) {
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 50;
    DWORD error = try_replace(names);
    for (int tried = 1; error != 0 && passing_hold(error) && tried < kTries; ++tried) {
        Sleep(kPauseMs);
        error = try_replace(names);
    }
    return error == 0 ? write_complete()
                      : failed_because(kWriteRenameFailed, names.target, open_reason(error));
}

WriteReport replace_locked(const uint8_t* image, uint16_t length) {
    WriteNames names;
    WriteReport result = check_target(&names);
    if (write_ok(result)) {
        result = check_backup_and_clear(&names);
    }
    if (write_ok(result)) {
        result = write_new_file(names.temporary, image, length);
    }
    if (!write_ok(result)) {
        return result;
    }
    result = build_backup(names);
    if (write_ok(result) && !MoveFileExW(names.swap.c_str(), names.backup.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = failed_with(kWriteRenameFailed, names.backup, GetLastError());
    }
    // Where "QM.BAK" already was a link to the target (a Write ended before its last step),
    // the rename changes nothing and leaves the swap name.
    DeleteFileW(names.swap.c_str());
    if (write_ok(result)) {
        result = replace_target(names);
    }
    if (!write_ok(result)) {
        DeleteFileW(names.temporary.c_str());
    }
    return result;
}

}  // namespace

WriteReport replace_loaded_target(const uint8_t* image, uint16_t length) {
    if (!loaded_target().loaded) {
        return write_failed(kWriteChanged, kTargetName, kNotResolvedReason);
    }
    if (write_done == nullptr) {
        write_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
    ResetEvent(write_done);
    SetConsoleCtrlHandler(hold_during_write, TRUE);
    WriteReport result = write_complete();
    const HANDLE lock = take_folder_lock(&result);
    if (lock != nullptr) {
        result = replace_locked(image, length);
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    SetEvent(write_done);
    SetConsoleCtrlHandler(hold_during_write, FALSE);
    return result;
}
