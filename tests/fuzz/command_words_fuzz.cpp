// The command lines of both builds on any bytes: the bytes as a DOS command tail, in a buffer
// exactly as long as the tail so that a read past it is caught, and split at NULs into the
// words of a Linux command line. A refused word lies within what was given; a change that
// is read names at least one setting, and each setting it names, shown and read back, is
// the same setting.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "editor/settings_text.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The settings `change` names over a block of other values, shown as lines, and the lines
// read back as words: the same settings, and the same block.
void check_change(const SettingsChange& change) {
    constexpr uint8_t kEverySetting = (1 << kSettingCount) - 1;
    if (change.named == 0 || (change.named & ~kEverySetting) != 0) {
        fail("a change names no setting, or one that does not exist");
    }
    SettingsBlock settings = {{0x00, 0x00, 0x00}, {0, 0}};
    apply_settings_change(&settings, change);
    char lines[kSettingsTextSize];
    const std::string text(lines, size_t(format_settings(lines, settings, "\n")));
    SettingsChange again = {};
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const SettingFault fault = add_setting(&again, line.data(), int(line.size()));
        // The block's own hot key for the settings not named (Scan0, mask 0) cannot be
        // captured: only the named hot key must read back.
        const bool hot_key_line = line.rfind("hot-key=", 0) == 0;
        if (fault != kSettingAccepted &&
            !(hot_key_line && (change.named & (1 << kHotKeySetting)) == 0)) {
            fail("a shown setting does not read back");
        }
    }
    SettingsBlock reread = {{0x00, 0x00, 0x00}, {0, 0}};
    apply_settings_change(&reread, again);
    for (int pair = 0; pair < kColourPairCount; ++pair) {
        if (reread.attributes[pair] != settings.attributes[pair]) {
            fail("a colour pair reads back as another");
        }
    }
    if ((change.named & (1 << kHotKeySetting)) != 0 &&
        (reread.hot_key.scan != settings.hot_key.scan ||
         reread.hot_key.mask != settings.hot_key.mask)) {
        fail("the hot key reads back as another");
    }
}

void check_command(const Command& command, const char* first, const char* end) {
    if (command.action == kCommandSet) {
        check_change(command.change);
    }
    if (command.word != nullptr &&
        (command.word < first || command.word + command.word_length > end)) {
        fail("the word named lies outside the command line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> bytes(data, data + size);
    if (size <= 255) {
        // The tail's own buffer, exactly `size` bytes.
        std::vector<char> tail(bytes);
        const Command dos = read_dos_command_tail(tail.data(), uint8_t(size));
        check_command(dos, tail.data(), tail.data() + size);
    }
    std::vector<std::string> words(1);
    for (char c : bytes) {
        if (c == 0) {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    std::vector<const char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    const Command linux_command = parse_command_line(int(pointers.size()), pointers.data());
    if (linux_command.action == kCommandSet) {
        check_change(linux_command.change);
    }
    return 0;
}
