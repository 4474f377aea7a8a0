// Windows Terminal's key records to key events.
#include "console/linux/terminal/win32_input.h"

namespace {

// The fields of a record, in order.
enum Win32Field { kFieldVk, kFieldSc, kFieldUc, kFieldKd, kFieldCs, kFieldRc };
constexpr int kWin32FieldCount = 6;

// The record's fields, or false where the bytes are not six decimal fields at most.
bool parse_record(const uint8_t* p, size_t n, uint32_t (&fields)[kWin32FieldCount]) {
    for (uint32_t& field : fields) {
        field = 0;
    }
    fields[kFieldRc] = 1;
    int index = 0;
    bool empty = true;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == ';') {
            if (++index == kWin32FieldCount) {
                return false;
            }
            empty = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return false;
        }
        uint32_t& field = fields[index];
        if (empty) {
            field = 0;
            empty = false;
        }
        if (field > (0xFFFFFFFFu - (c - '0')) / 10) {
            return false;
        }
        field = field * 10 + (c - '0');
    }
    return true;
}

}  // namespace

Win32Key decode_win32_key(const uint8_t* p, size_t n) {
    uint32_t fields[kWin32FieldCount];
    if (!parse_record(p, n, fields) || fields[kFieldKd] > 1 || fields[kFieldVk] > 0xFFFF ||
        fields[kFieldSc] > 0xFFFF) {
        return Win32Key{};
    }
    const Win32KeyRecord record = {uint16_t(fields[kFieldVk]), uint16_t(fields[kFieldSc]),
                                   fields[kFieldCs], fields[kFieldKd] == 1};
    return win32_key_event(record);
}
