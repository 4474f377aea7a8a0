// The loaded target's name, identity and bytes.
#include "runtime/windows/loaded_target.h"

#include "runtime/windows/wide_text.h"

namespace {

// The one record of the run; `loaded` stays false until remember_loaded_target.
LoadedTarget target = {false, std::wstring(), std::string(), 0, 0, 0, std::vector<uint8_t>()};

}  // namespace

void remember_loaded_target(HANDLE handle, const std::wstring& name) {
    BY_HANDLE_FILE_INFORMATION info;
    // Zeroed first because the result of GetFileInformationByHandle is not checked: on failure,
    // volume and index stay 0.
    ZeroMemory(&info, sizeof info);
    GetFileInformationByHandle(handle, &info);
    target.loaded = true;
    target.name = name;
    target.shown = utf8_of(name);
    target.volume = info.dwVolumeSerialNumber;
    target.index_high = info.nFileIndexHigh;
    target.index_low = info.nFileIndexLow;
    // Bytes from an earlier load are dropped, and remember_loaded_bytes then appends each read in
    // order.
    target.bytes.clear();
}

void remember_loaded_bytes(const uint8_t* bytes, uint32_t count) {
    target.bytes.insert(target.bytes.end(), bytes, bytes + count);
}

const LoadedTarget& loaded_target() {
    return target;
}

bool is_loaded_file(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    // The identity ignores the name: another file put under the same name compares unequal, while
    // the loaded file under another name still matches.
    return info.dwVolumeSerialNumber == target.volume && info.nFileIndexHigh == target.index_high &&
           info.nFileIndexLow == target.index_low;
}
