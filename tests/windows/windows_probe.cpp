// A small Windows program the Windows tests run beside qmk.exe under wine:
//   probe hold FILE READY   opens FILE without sharing it, creates READY, and keeps FILE open
//                           until READY is removed (at most 60 s)
//   probe share-read FILE READY   the same, sharing the file for reading only (as a program
//                           that runs it does)
//   probe screen NAME OUT   attaches to the console of the running program NAME (qmk.exe)
//                           and writes the 80x25 cells its window shows to OUT as
//                           ReadConsoleOutputW gives them (CHAR_INFO: UTF-16 character,
//                           attribute; 8000 bytes), then the console's input mode (4 bytes)
//                           and the cursor: column and row (2 bytes each), visible (4 bytes)
//   probe resize NAME COLUMNS ROWS   attaches to NAME's console and makes the window of its
//                           active screen buffer COLUMNS x ROWS (SetConsoleWindowInfo), as a
//                           user dragging the window's edge does
//   probe crash NAME        makes NAME fault: a thread of its own started at address 0 (an
//                           access violation no handler of NAME's code expects)
//   probe noop              does nothing: the trivial program qmk.exe's start is timed against
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <string>

namespace {

// The newest running process of that name (a test's earlier ones may still be there).
DWORD process_named(const wchar_t* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    ULONGLONG newest = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) != 0) {
            continue;
        }
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        FILETIME created, ended, kernel, user;
        ULONGLONG when = 1;
        if (process != nullptr && GetProcessTimes(process, &created, &ended, &kernel, &user)) {
            when = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        }
        if (process != nullptr) {
            CloseHandle(process);
        }
        if (found == 0 || when > newest) {
            found = entry.th32ProcessID;
            newest = when;
        }
    }
    CloseHandle(snapshot);
    return found;
}

int hold(const wchar_t* file, const wchar_t* ready, DWORD sharing) {
    const HANDLE held =
        CreateFileW(file, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 2;
    }
    CloseHandle(CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 600 && GetFileAttributesW(ready) != INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(100);
    }
    CloseHandle(held);
    return 0;
}

// Writes the attached console's active screen, input mode and cursor to `out`.
int dump_console(const wchar_t* out) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // The 80x25 cells at the window's top left corner: what the user sees.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) {
        return 4;
    }
    // Only cells inside the window are read (what the user sees); of a window smaller than
    // 80x25, the rest stay zero.
    CHAR_INFO cells[25 * 80];
    ZeroMemory(cells, sizeof cells);
    const SHORT right = SHORT(info.srWindow.Left + 79) < info.srWindow.Right
                            ? SHORT(info.srWindow.Left + 79)
                            : info.srWindow.Right;
    const SHORT bottom = SHORT(info.srWindow.Top + 24) < info.srWindow.Bottom
                             ? SHORT(info.srWindow.Top + 24)
                             : info.srWindow.Bottom;
    SMALL_RECT area = {info.srWindow.Left, info.srWindow.Top, right, bottom};
    if (!ReadConsoleOutputW(console, cells, COORD{80, 25}, COORD{0, 0}, &area)) {
        return 4;
    }
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0xFFFFFFFF;
    GetConsoleMode(input, &mode);
    const HANDLE file =
        CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    CONSOLE_CURSOR_INFO cursor = {0, FALSE};
    GetConsoleCursorInfo(console, &cursor);
    const DWORD visible = cursor.bVisible ? 1 : 0;
    const bool ok = WriteFile(file, cells, sizeof cells, &written, nullptr) &&
                    written == sizeof cells && WriteFile(file, &mode, 4, &written, nullptr) &&
                    WriteFile(file, &info.dwCursorPosition, 4, &written, nullptr) &&
                    WriteFile(file, &visible, 4, &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 5;
}

// Attaches to the console of the running program `name`; its process id, or 0.
DWORD attach(const wchar_t* name) {
    const DWORD process = process_named(name);
    if (process == 0) {
        return 0;
    }
    FreeConsole();
    return AttachConsole(process) ? process : 0;
}

int screen(const wchar_t* name, const wchar_t* out) {
    return attach(name) != 0 ? dump_console(out) : 3;
}

int resize(const wchar_t* name, SHORT columns, SHORT rows) {
    if (attach(name) == 0) {
        return 3;
    }
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    SMALL_RECT window = {0, 0, SHORT(columns - 1), SHORT(rows - 1)};
    return SetConsoleWindowInfo(console, TRUE, &window) ? 0 : 4;
}

int crash(const wchar_t* name) {
    const DWORD id = process_named(name);
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
    if (id == 0 || process == nullptr) {
        return 2;
    }
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    return thread != nullptr ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"";
    if ((what == L"hold" || what == L"share-read") && argc == 4) {
        return hold(argv[2], argv[3], what == L"hold" ? 0 : FILE_SHARE_READ);
    }
    if (what == L"screen" && argc == 4) {
        return screen(argv[2], argv[3]);
    }
    if (what == L"resize" && argc == 5) {
        return resize(argv[2], SHORT(_wtoi(argv[3])), SHORT(_wtoi(argv[4])));
    }
    if (what == L"crash" && argc == 3) {
        return crash(argv[2]);
    }
    return what == L"noop" ? 0 : 1;
}
