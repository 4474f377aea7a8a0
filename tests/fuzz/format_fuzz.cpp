// The freestanding formatter on any format of %s, %d, %ld, %% and stray '%' directives,
// any texts and numbers, and any capacity, against a reference built with std::string. The
// buffer is exactly `capacity` bytes long, so that any write past it is caught.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/format.h"

namespace {

// Arguments one format may take.
constexpr size_t kMostArguments = 4;

[[noreturn]] void fail(const char* what, const std::string& format) {
    std::fprintf(stderr, "invariant broken: %s; format \"%s\"\n", what, format.c_str());
    std::abort();
}

// One argument: a text for %s, a number for %d and %ld.
struct Argument {
    bool is_text;
    std::string text;
    int32_t number;
};

// Reads the input as a small program: each byte chooses a piece of the format.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

template <typename... Values>
int format_with(char* buffer, int capacity, const char* format,
                const std::vector<Argument>& arguments, Values... values) {
    constexpr size_t index = sizeof...(Values);
    if (index == arguments.size()) {
        return format_text(buffer, capacity, format, values...);
    }
    if constexpr (index < kMostArguments) {
        const Argument& a = arguments[index];
        if (a.is_text) {
            return format_with(buffer, capacity, format, arguments, values..., a.text.c_str());
        }
        return format_with(buffer, capacity, format, arguments, values..., a.number);
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in = {data, size, 0};
    const int capacity = 1 + in.next() % 160;
    std::string format;
    std::string expected;
    std::vector<Argument> arguments;
    while (!in.done()) {
        const uint8_t choice = in.next();
        switch (choice % 8) {
            case 0:
            case 1: {
                // Literal text: bytes up to the next NUL or '%', never containing either.
                while (!in.done() && data[in.at] != 0 && data[in.at] != '%') {
                    format += char(data[in.at]);
                    expected += char(data[in.at]);
                    ++in.at;
                }
                break;
            }
            case 2:
            case 3: {
                if (arguments.size() == kMostArguments) {
                    break;
                }
                const size_t length = in.next() % 24;
                std::string text;
                for (size_t i = 0; i < length && !in.done(); ++i) {
                    const char c = char(in.next());
                    if (c != 0) {
                        text += c;
                    }
                }
                arguments.push_back({true, text, 0});
                format += "%s";
                expected += text;
                break;
            }
            case 4:
            case 5: {
                if (arguments.size() == kMostArguments) {
                    break;
                }
                uint32_t value = 0;
                for (int i = 0; i < 4; ++i) {
                    value |= uint32_t(in.next()) << (8 * i);
                }
                const int32_t number = int32_t(value);
                arguments.push_back({false, std::string(), number});
                format += (choice & 0x80) ? "%ld" : "%d";
                expected += std::to_string(number);
                break;
            }
            case 6:
                format += "%%";
                expected += '%';
                break;
            case 7: {
                // An unknown directive is written as it stands.
                char c = char(in.next());
                if (c == 0 || c == '%' || c == 's' || c == 'd' || c == 'l') {
                    c = 'x';
                }
                format += '%';
                format += c;
                expected += '%';
                expected += c;
                break;
            }
        }
    }
    // A '%' that ends the format is dropped.
    if (size > 0 && (data[0] & 0x80)) {
        format += '%';
    }
    if (expected.size() > size_t(capacity - 1)) {
        expected.resize(size_t(capacity - 1));
    }

    std::vector<char> buffer(size_t(capacity), '\x55');
    const int length = format_with(buffer.data(), capacity, format.c_str(), arguments);
    if (length != int(expected.size())) {
        fail("returned length", format);
    }
    if (buffer[size_t(length)] != 0) {
        fail("not NUL-terminated", format);
    }
    if (std::string(buffer.data(), size_t(length)) != expected) {
        fail("text", format);
    }
    if (text_length(buffer.data()) != length) {
        fail("text_length", format);
    }
    return 0;
}
