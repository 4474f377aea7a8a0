// UTF-8 and UTF-16, and the system's words for error codes.
#include "runtime/windows/wide_text.h"

#include <list>

namespace {

// Texts handed out by kept_text, never freed (a list keeps each one where it is).
std::list<std::string> kept_texts;

}  // namespace

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    // The first call, with no buffer, measures the output, and the second call fills it. Because
    // the length is passed explicitly, no terminating NUL is counted.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring wide_of(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size);
    return out;
}

const char* kept_text(const std::string& text) {
    // push_back on a std::list never moves the elements already stored, so every pointer handed
    // out earlier stays valid.
    kept_texts.push_back(text);
    return kept_texts.back().c_str();
}

const char* system_reason(DWORD error) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `buffer`, which LocalFree then releases.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length == 0 ? std::wstring() : std::wstring(buffer, length);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // Trailing CR, LF, spaces and periods are stripped, so "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    // The text is empty when the system has no message or stripping removed it all. The code is
    // then given as "Windows error " followed by the number, for example "Windows error 12345".
    if (text.empty()) {
        return kept_text("Windows error " + std::to_string(error));
    }
    return kept_text(utf8_of(text));
}
