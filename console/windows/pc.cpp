// The PC services on Windows: the emulated PC (console/hosted_pc) shown in a screen buffer of
// the program's own, whose cells are the PC's (a character and the PC's attribute byte,
// written whole with WriteConsoleOutputW), the speaker's tones with Beep, and its type-ahead
// buffer filled from the console's key records through the one record rule
// (console/win32_key_record) and the one keyboard model. A window smaller than 80x25 shows a notice
// and takes only Esc, which leaves; a lost focus releases every key.
#include "console/pc.h"

#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/hosted_pc.h"
#include "console/screen_buffer.h"
#include "console/win32_key_record.h"
#include "console/windows/console_session.h"

namespace {

uint8_t wanted[kScreenBytes];
bool has_wanted = false;
COORD cursor = {0, 0};

// A tone switched at a time of the current signal.
struct ToneSwitch {
    uint32_t frequency_hz;
    double at_us;
};
std::vector<ToneSwitch> signal;

bool aborting() {
    return console_session.aborting != 0;
}

COORD window_size() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_session.screen, &info)) {
        return COORD{kScreenColumns, kScreenRows};
    }
    return COORD{SHORT(info.srWindow.Right - info.srWindow.Left + 1),
                 SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

void write_cells(const std::vector<CHAR_INFO>& cells, SHORT columns, SHORT rows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    SHORT top = 0;
    SHORT left = 0;
    if (GetConsoleScreenBufferInfo(console_session.screen, &info)) {
        top = info.srWindow.Top;
        left = info.srWindow.Left;
    }
    SMALL_RECT area = {left, top, SHORT(left + columns - 1), SHORT(top + rows - 1)};
    WriteConsoleOutputW(console_session.screen, cells.data(), COORD{columns, rows}, COORD{0, 0},
                        &area);
}

// Short lines, each cut to the window's width and only as many as it has rows, as on Linux.
void show_too_small_notice(COORD size) {
    const std::string lines[] = {
        "qmk needs a window of at least 80x25.",
        "Now " + std::to_string(size.X) + "x" + std::to_string(size.Y) +
            ": make it larger to go on,",
        "or press Esc to leave without changes.",
    };
    std::vector<CHAR_INFO> cells(size_t(size.X) * size_t(size.Y));
    for (CHAR_INFO& cell : cells) {
        cell.Char.UnicodeChar = L' ';
        cell.Attributes = 0x07;
    }
    for (int row = 0; row < 3 && row < size.Y; ++row) {
        for (int column = 0; column < size.X && column < int(lines[row].size()); ++column) {
            cells[size_t(row) * size_t(size.X) + size_t(column)].Char.UnicodeChar =
                wchar_t(lines[row][size_t(column)]);
        }
    }
    CONSOLE_CURSOR_INFO hidden = {25, FALSE};
    SetConsoleCursorInfo(console_session.screen, &hidden);
    write_cells(cells, size.X, size.Y);
}

void draw_wanted() {
    if (!has_wanted || console_session.too_small) {
        return;
    }
    std::vector<CHAR_INFO> cells(kScreenCells);
    for (int i = 0; i < kScreenCells; ++i) {
        cells[size_t(i)].Char.UnicodeChar = wchar_t(Cp437Glyphs[wanted[i * 2]]);
        cells[size_t(i)].Attributes = wanted[i * 2 + 1];
    }
    write_cells(cells, kScreenColumns, kScreenRows);
    CONSOLE_CURSOR_INFO shown = {25, TRUE};
    SetConsoleCursorInfo(console_session.screen, &shown);
    SetConsoleCursorPosition(console_session.screen, cursor);
}

// Looks at the window: a change between large enough and too small redraws.
void check_window() {
    const COORD size = window_size();
    const bool too_small = size.X < kScreenColumns || size.Y < kScreenRows;
    static COORD noticed = {0, 0};
    if (too_small) {
        type_ahead_drop(hosted_type_ahead);
        if (!console_session.too_small || size.X != noticed.X || size.Y != noticed.Y) {
            show_too_small_notice(size);
        }
        console_session.too_small = true;
        noticed = size;
    } else if (console_session.too_small) {
        console_session.too_small = false;
        draw_wanted();
    }
}

// A key the keyboard gives: typed ahead, or, in a window too small, Esc alone leaves.
void type_key(const BiosKey& key) {
    if (!key.is_key) {
        return;
    }
    if (console_session.too_small) {
        // Esc alone leaves, whatever locks are on (they count as modifiers only to the editor).
        if (key.word == kEscKeyWord && (key.shift_byte & ~kLockBits) == 0) {
            InterlockedExchange(&console_session.aborting, 1);
        }
        return;
    }
    type_ahead_put(hosted_type_ahead, key);
}

void take_record(const INPUT_RECORD& record) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.wVirtualKeyCode == VK_CANCEL) {
        // Ctrl+Break: Windows raises CTRL_BREAK_EVENT for it (console_session), wine's
        // console gives it as this record (at Num Lock's scan code). Either ends the editor
        // as Esc does, and neither is a key of the PC keyboard.
        if (record.Event.KeyEvent.bKeyDown) {
            InterlockedExchange(&console_session.aborting, 1);
        }
    } else if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const Win32KeyRecord fields = {key.wVirtualKeyCode, key.wVirtualScanCode,
                                       uint32_t(key.dwControlKeyState), key.bKeyDown != 0};
        const Win32Key decoded = win32_key_event(fields);
        if (decoded.has_event) {
            type_key(apply_key_event(console_session.keyboard, decoded.event).key);
        }
    } else if (record.EventType == FOCUS_EVENT && !record.Event.FocusEvent.bSetFocus) {
        release_all_keys(console_session.keyboard);
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        check_window();
    }
}

}  // namespace

const char* pc_open_console() {
    const char* problem = open_windows_console();
    if (problem != nullptr) {
        return problem;
    }
    type_ahead_drop(hosted_type_ahead);
    hosted_type_ahead.shift_byte_read = 0;
    check_window();
    draw_wanted();
    return nullptr;
}

void pc_close_console() {
    close_windows_console();
}

// The console gives each key's place itself.
const char* pc_keyboard_layout_note() {
    return nullptr;
}

void host_show_screen(const uint8_t* cells, uint16_t count) {
    memcpy(wanted, cells, count);
    has_wanted = true;
    if (console_session.open) {
        draw_wanted();
    }
}

void host_show_cursor(uint8_t row, uint8_t column) {
    cursor = COORD{SHORT(column), SHORT(row)};
    if (console_session.open && !console_session.too_small) {
        SetConsoleCursorPosition(console_session.screen, cursor);
    }
}

void host_sound(uint32_t frequency_hz, double at_us) {
    signal.push_back(ToneSwitch{frequency_hz, at_us});
}

// Plays the signal's tones in order, each until the next switch (the last until `until_us`).
void host_sound_finish(double until_us) {
    for (size_t i = 0; i < signal.size(); ++i) {
        const double end_us = i + 1 < signal.size() ? signal[i + 1].at_us : until_us;
        const DWORD ms = end_us > signal[i].at_us ? DWORD((end_us - signal[i].at_us) / 1000) : 0;
        if (ms == 0) {
            continue;
        }
        const uint32_t hz = signal[i].frequency_hz;
        if (hz >= 37 && hz <= 32767) {
            Beep(hz, ms);
        } else {
            Sleep(ms);
        }
    }
    signal.clear();
}

bool host_take_keys() {
    if (!console_session.open || aborting()) {
        return false;
    }
    check_window();
    INPUT_RECORD records[32];
    DWORD waiting = 0;
    while (!aborting() && GetNumberOfConsoleInputEvents(console_session.input, &waiting) &&
           waiting > 0) {
        DWORD got = 0;
        if (!ReadConsoleInputW(console_session.input, records, 32, &got)) {
            break;
        }
        for (DWORD i = 0; i < got; ++i) {
            take_record(records[i]);
        }
    }
    return !aborting();
}

// The control handler and a window change come without a record: looked at every 100 ms.
void host_wait_event() {
    WaitForSingleObject(console_session.input, 100);
}

void host_key_read() {}
