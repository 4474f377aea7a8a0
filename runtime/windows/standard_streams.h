// Standard output and standard error on Windows: text in UTF-8 with '\n' line ends goes out
// with CR LF, to a console as UTF-16 (WriteConsoleW, so any name shows), to a file or a pipe
// as UTF-8 bytes.
#pragma once

#include <windows.h>

// Writes `text` whole to the standard handle `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE);
// false when it could not be written whole.
bool write_standard(DWORD which, const char* text);
