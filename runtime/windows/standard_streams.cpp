// Text to the standard handles.
#include "runtime/windows/standard_streams.h"

#include <string>

#include "runtime/windows/wide_text.h"

bool write_standard(DWORD which, const char* text) {
    std::string lines;
    // Each '\n' becomes "\r\n", for the console and for files alike.
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            lines += '\r';
        }
        lines += *c;
    }
    const HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return false;
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which gets the text in UTF-16 through
    // WriteConsoleW; an empty text counts as written.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = wide_of(lines);
        DWORD written = 0;
        return wide.empty() ||
               (WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr) &&
                written == wide.size());
    }
    // Files and pipes get the UTF-8 bytes. WriteFile may write fewer than asked, so the loop
    // resumes at `done`, and a write of zero bytes is a failure rather than an endless loop.
    size_t done = 0;
    while (done < lines.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, lines.data() + done, DWORD(lines.size() - done), &written,
                       nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}
