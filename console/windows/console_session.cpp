// The console session: taken, and given back on every way out.
#include "console/windows/console_session.h"

ConsoleSession console_session = {};

namespace {

// Serialises giving the console back between the main thread, the control handler's thread
// and the crash filter.
CRITICAL_SECTION restore_lock;
bool restore_lock_ready = false;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// Ctrl+Break ends the editor as Esc in a key read would (nothing written); the window
// closing, a logoff or a shutdown gives the console back first, then lets the system end the
// process. Ctrl+C is a key while processed input is off; should it come as an event all the
// same, it is ignored.
BOOL WINAPI on_control_event(DWORD event) {
    InterlockedExchange(&console_session.aborting, 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    close_windows_console();
    return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* exception) {
    close_windows_console();
    return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

const char* open_windows_console() {
    if (!restore_lock_ready) {
        InitializeCriticalSection(&restore_lock);
        restore_lock_ready = true;
    }
    ConsoleSession& s = console_session;
    s.input = GetStdHandle(STD_INPUT_HANDLE);
    // The screen buffer active now, by a handle of its own: the standard output handle may
    // be a file, or (in wine's console) follow whichever buffer is active.
    s.user_screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleMode(s.input, &s.user_input_mode) ||
        !GetConsoleScreenBufferInfo(s.user_screen, &info)) {
        return "qmk: not a console";
    }
    s.screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (s.screen == INVALID_HANDLE_VALUE) {
        CloseHandle(s.user_screen);
        return "qmk: not a console";
    }
    // Each key is a record, Ctrl+C included; window size changes are records too; no echo,
    // no line editing, no mouse selection (quick edit) taking the keys.
    SetConsoleMode(s.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    FlushConsoleInputBuffer(s.input);
    SetConsoleActiveScreenBuffer(s.screen);
    s.keyboard = KeyboardState{ModifierReports::kWithEachEvent, 0, 0, 0, kLockBits};
    s.aborting = 0;
    s.too_small = false;
    s.open = true;
    SetConsoleCtrlHandler(on_control_event, TRUE);
    previous_filter = SetUnhandledExceptionFilter(on_crash);
    return nullptr;
}

void close_windows_console() {
    if (!restore_lock_ready) {
        return;
    }
    EnterCriticalSection(&restore_lock);
    ConsoleSession& s = console_session;
    if (s.open) {
        s.open = false;
        SetConsoleMode(s.input, s.user_input_mode);
        SetConsoleActiveScreenBuffer(s.user_screen);
        CloseHandle(s.screen);
        CloseHandle(s.user_screen);
        s.screen = INVALID_HANDLE_VALUE;
        s.user_screen = INVALID_HANDLE_VALUE;
    }
    LeaveCriticalSection(&restore_lock);
}
