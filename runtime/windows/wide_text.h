// Text between the program's UTF-8 and Windows's UTF-16, and the system's words for an
// error code: every name and message crosses here, so that paths with any characters
// (C:\Spiele\Übung) work and messages show them.
#pragma once

#include <windows.h>

#include <string>

// UTF-16 to UTF-8 and back; unpaired surrogates and invalid bytes become U+FFFD.
std::string utf8_of(const std::wstring& text);
std::wstring wide_of(const std::string& text);

// The system's text for the error code `error` (FormatMessageW) in UTF-8, without its
// closing period and line end ("Access denied"), or "Windows error N" where it has none.
// Kept for the rest of the run, as the Write's reports ask.
const char* system_reason(DWORD error);

// A UTF-8 copy of `text` kept for the rest of the run.
const char* kept_text(const std::string& text);
