// The terminal key protocols' table.
#include "console/linux/terminal/keyboard_protocols.h"

namespace {

// Windows Terminal's mode number (DEC private mode 9001).
constexpr uint32_t kWin32InputModeNumber = 9001;

// The mode answer's parameters `p[0..n)` (after `ESC [ ?`, before `$ y`): 9001 ; 1 (set) or
// 2 (reset), where the terminal knows the mode.
bool knows_win32_input_mode(const uint8_t* p, size_t n) {
    uint32_t mode = 0;
    size_t i = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9' && mode <= kWin32InputModeNumber) {
        mode = mode * 10 + (p[i++] - '0');
    }
    return mode == kWin32InputModeNumber && n == i + 2 && p[i] == ';' &&
           (p[i + 1] == '1' || p[i + 1] == '2');
}

// The primary device attributes: every terminal answers, after its answers to the rest.
constexpr char kDeviceAttributesQuery[] = "\x1b[c";

}  // namespace

// Each row: protocol, query, answer, answer end, answer parameters check, set, reset, reports
// places, places note.
const KeyboardProtocolRow kKeyboardProtocols[kKeyboardProtocolCount] = {
    // Windows Terminal's win32-input-mode: asked by DECRQM. Wins over the kitty flags where
    // both answer: it reports the Scroll Lock too.
    {KeyboardProtocol::kWin32, "\x1b[?9001$p", QueryAnswer::kWin32InputMode, "$y",
     knows_win32_input_mode, "\x1b[?9001h", "\x1b[?9001l", true,
     "Keys are read by their place on the keyboard, as Windows Terminal reports it"},
    // The kitty keyboard protocol: asked for its flags (`CSI ? u`). Pushed flags: disambiguate
    // (1), report event types (2), report alternate keys (4: the base-layout key, the key's
    // place, with each key code that differs from it), report all keys as escape codes (8).
    {KeyboardProtocol::kKitty, "\x1b[?u", QueryAnswer::kKeyboardFlags, "u", nullptr, "\x1b[>15u",
     "\x1b[<u", true, "Keys are read by their place on the keyboard, as kitty reports it"},
    // xterm's forms, taken where neither answers: Alt+key as ESC key (metaSendsEscape, its
    // setting saved and restored), Ctrl and Alt combinations as CSI 27 ; m ; code ~
    // (modifyOtherKeys 2), keypad keys as ESC O x (the application keypad).
    {KeyboardProtocol::kLegacy, "", QueryAnswer::kNone, "", nullptr,
     "\x1b[?1036s\x1b[?1036h\x1b[>4;2m\x1b=", "\x1b>\x1b[>4m\x1b[?1036r", false, nullptr},
};

const KeyboardProtocolRow* protocol_row(KeyboardProtocol protocol) {
    for (const KeyboardProtocolRow& row : kKeyboardProtocols) {
        if (row.protocol == protocol) {
            return &row;
        }
    }
    return nullptr;
}

std::string keyboard_query_bytes() {
    std::string query;
    for (const KeyboardProtocolRow& row : kKeyboardProtocols) {
        query += row.query;
    }
    return query + kDeviceAttributesQuery;
}
