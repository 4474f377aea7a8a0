// Reading the keyboard layout's sources: environment variables and the system's keyboard
// configuration files.
#include "console/linux/terminal/layout_sources.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "runtime/posix/retry_interrupted.h"

namespace {

// A keyboard configuration is a few lines: what is read of a file, at most.
constexpr size_t kConfigurationLimit = 64 * 1024;

// A configuration file's text, or "" where it cannot be read.
std::string file_text(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string text;
    char block[4096];
    ssize_t got;
    while (text.size() < kConfigurationLimit &&
           (got = retry_interrupted([&] { return read(fd, block, sizeof block); })) > 0) {
        text.append(block, size_t(got));
    }
    close(fd);
    return text;
}

// The run's choice and whether the session is remote, from one reading of the sources.
struct RunLayout {
    LayoutChoice choice;
    bool remote;
};

const RunLayout& run_layout(bool on_virtual_console) {
    static const RunLayout layout = [on_virtual_console] {
        const LayoutSources sources = read_layout_sources(on_virtual_console);
        return RunLayout{choose_layout(sources), sources.remote};
    }();
    return layout;
}

}  // namespace

LayoutSources read_layout_sources(bool on_virtual_console) {
    LayoutSources sources = {};
    sources.variable = getenv(kLayoutVariable);
    sources.term = getenv("TERM");
    sources.remote = getenv("SSH_CONNECTION") != nullptr;
    sources.virtual_console = on_virtual_console;
    sources.windows_terminal = getenv("WT_SESSION") != nullptr;
    if (!sources.remote) {
        sources.default_keyboard = file_text(kDefaultKeyboardFile);
        sources.xorg_keyboard = file_text(kXorgKeyboardFile);
    }
    return sources;
}

const LayoutChoice& chosen_layout(bool on_virtual_console) {
    return run_layout(on_virtual_console).choice;
}

const char* chosen_layout_note(bool on_virtual_console) {
    static const std::string note =
        layout_note(chosen_layout(on_virtual_console), run_layout(on_virtual_console).remote);
    return note.c_str();
}
