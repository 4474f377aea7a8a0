// A small Windows program the Windows tests run beside qmk.exe under wine:
//   probe hold FILE READY   opens FILE without sharing it, creates READY, and keeps FILE open
//                           until READY is removed (at most 60 s)
//   probe share-read FILE READY   the same, sharing the file for reading only (as a program
//                           that runs it does)
//   probe screen OUT        attaches to the console of the running qmk.exe and writes its
//                           screen's first 80x25 cells to OUT as ReadConsoleOutputW gives them
//                           (CHAR_INFO: UTF-16 character, attribute; 8000 bytes)
//   probe noop              does nothing: the trivial program qmk.exe's start is timed against
#include <tlhelp32.h>
#include <windows.h>

#include <string>

namespace {

DWORD process_named(const wchar_t* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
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

int screen(const wchar_t* out) {
    const DWORD qmk = process_named(L"qmk.exe");
    if (qmk == 0) {
        return 2;
    }
    FreeConsole();
    if (!AttachConsole(qmk)) {
        return 3;
    }
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CHAR_INFO cells[25 * 80];
    SMALL_RECT area = {0, 0, 79, 24};
    if (console == INVALID_HANDLE_VALUE ||
        !ReadConsoleOutputW(console, cells, COORD{80, 25}, COORD{0, 0}, &area)) {
        return 4;
    }
    const HANDLE file =
        CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok =
        WriteFile(file, cells, sizeof cells, &written, nullptr) && written == sizeof cells;
    CloseHandle(file);
    return ok ? 0 : 5;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"";
    if ((what == L"hold" || what == L"share-read") && argc == 4) {
        return hold(argv[2], argv[3], what == L"hold" ? 0 : FILE_SHARE_READ);
    }
    if (what == L"screen" && argc == 3) {
        return screen(argv[2]);
    }
    return what == L"noop" ? 0 : 1;
}
