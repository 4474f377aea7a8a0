// The file that was loaded as the target: the name it was found under in the current folder,
// its identity (volume and file index) and the bytes read from it, for the Write's check that
// the file it replaces is still the one loaded.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

struct LoadedTarget {
    bool loaded;
    std::wstring name;  // as the folder has it
    std::string shown;  // the same in UTF-8, for messages
    DWORD volume;
    DWORD index_high;
    DWORD index_low;
    std::vector<uint8_t> bytes;
};

// The file opened by sys_open_read (`handle` the open file): its name and identity.
void remember_loaded_target(HANDLE handle, const std::wstring& name);
// Bytes read from the target, in order.
void remember_loaded_bytes(const uint8_t* bytes, uint32_t count);

const LoadedTarget& loaded_target();

// True when the open file `handle` is the loaded file: same volume and file index.
bool is_loaded_file(HANDLE handle);
