// Operating-system services on Windows; the Write is in write_sequence.cpp. Names are found
// in the current folder in any case (folder_names) and opened by their UTF-16 names.
#include "runtime/system.h"

#include <stdlib.h>
#include <windows.h>

#include "runtime/windows/folder_names.h"
#include "runtime/windows/loaded_target.h"
#include "runtime/windows/standard_streams.h"
#include "runtime/windows/wide_text.h"
#include "runtime/windows/write_reasons_windows.h"
#include "runtime/windows/write_sequence.h"

namespace {

// The open files, by handle number (the index); the run opens one at a time.
constexpr int kOpenFileRoom = 4;
// A null entry marks a free slot, and the slot's index is the handle number handed out.
// sys_open_read takes the lowest free slot, so a slot freed by sys_close is used again.
HANDLE open_files[kOpenFileRoom] = {};
// The handle whose reads sys_read passes to remember_loaded_bytes. It is -1 when no file is the
// target, and sys_close resets it.
int target_handle = -1;

// The one block of the run, never freed.
uint8_t* the_block = nullptr;

// See sys_load_failure_reason.
const char* load_failure_reason = nullptr;

template <typename Result>
Result load_failed(Result result, DWORD error) {
    // Error 0 stands for "not found" and leaves no reason. A sharing violation gets kInUseReason,
    // and any other code gets the system's words. The result comes back unchanged so that callers
    // can write `return load_failed(-1, ...)`.
    load_failure_reason = error == 0                         ? nullptr
                          : error == ERROR_SHARING_VIOLATION ? kInUseReason
                                                             : system_reason(error);
    return result;
}

bool missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

HANDLE file_of(int handle) {
    if (handle < 0 || handle >= kOpenFileRoom || open_files[handle] == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    return open_files[handle];
}

}  // namespace

int sys_open_read(const char* dos_name) {
    // The name is found in any case, as DOS finds it; none is opened when several answer.
    const std::wstring name = find_dos_name(dos_name);
    // find_dos_name gives an empty name both when nothing matches and when several names match.
    // Either case fails with no reason.
    if (name.empty()) {
        return load_failed(-1, 0);
    }
    int slot = 0;
    // The scan finds the lowest free slot. With four slots and none closed, a fifth open fails
    // with ERROR_TOO_MANY_OPEN_FILES.
    while (slot < kOpenFileRoom && open_files[slot] != nullptr) {
        ++slot;
    }
    if (slot == kOpenFileRoom) {
        return load_failed(-1, ERROR_TOO_MANY_OPEN_FILES);
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return load_failed(-1, 0);  // only files count as found
    }
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or path counts as plain "not found". Any other error keeps the system's
        // text.
        return load_failed(-1, missing(error) ? 0 : error);
    }
    // A handle that is not a disk file, such as a device or a pipe, is closed again and reported
    // as not found.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return load_failed(-1, 0);
    }
    // The file opened most recently becomes the target whose name and bytes are remembered.
    open_files[slot] = file;
    target_handle = slot;
    remember_loaded_target(file, name);
    return slot;
}

int64_t sys_file_length(int handle) {
    LARGE_INTEGER size;
    // file_of returns INVALID_HANDLE_VALUE for an unknown handle. GetFileSizeEx then fails, and
    // its error becomes the reason.
    if (!GetFileSizeEx(file_of(handle), &size)) {
        return load_failed(int64_t(-1), GetLastError());
    }
    return int64_t(size.QuadPart);
}

int32_t sys_read(int handle, uint8_t* buffer, uint16_t count) {
    int32_t total = 0;
    // ReadFile may return fewer bytes than asked, so the loop repeats until `count` bytes arrive
    // or a read returns 0 at the end of the file. For example, with count 4096 and 1000 bytes
    // left, the result is 1000. Only reads through target_handle are recorded.
    while (total < count) {
        DWORD got = 0;
        if (!ReadFile(file_of(handle), buffer + total, DWORD(count - total), &got, nullptr)) {
            return load_failed(int32_t(-1), GetLastError());
        }
        if (got == 0) {
            break;
        }
        if (handle == target_handle) {
            remember_loaded_bytes(buffer + total, got);
        }
        total += int32_t(got);
    }
    return total;
}

int sys_close(int handle) {
    const HANDLE file = file_of(handle);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    // The slot is freed before CloseHandle runs, so it is free even when the close reports failure
    // and -1 is returned.
    open_files[handle] = nullptr;
    if (handle == target_handle) {
        target_handle = -1;
    }
    return CloseHandle(file) ? 0 : -1;
}

const char* sys_load_failure_reason() {
    return load_failure_reason;
}

uint8_t* sys_allocate(uint16_t size) {
    the_block = static_cast<uint8_t*>(malloc(size));
    return the_block;
}

void sys_write_error(const char* text) {
    (void)write_standard(STD_ERROR_HANDLE, text);
}

WriteReport sys_replace_target(const uint8_t* image, uint16_t length) {
    return replace_loaded_target(image, length);
}
