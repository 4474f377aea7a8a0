// Reading the keyboard layout's sources: environment variables and the system's keyboard
// configuration files.
#include "console/linux/terminal/layout_sources.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "console/linux/vt/virtual_console.h"

namespace {

// A configuration file's text, or "" where it cannot be read. Only the first 64 KB: a
// keyboard configuration is a few lines.
std::string file_text(const char* path) {
    std::ifstream in(path);
    if (!in) {
        return "";
    }
    std::string text(64 * 1024, '\0');
    in.read(&text[0], std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

}  // namespace

LayoutSources read_layout_sources() {
    LayoutSources sources = {};
    sources.variable = getenv(kLayoutVariable);
    sources.term = getenv("TERM");
    sources.remote = getenv("SSH_CONNECTION") != nullptr;
    sources.virtual_console = is_virtual_console(STDIN_FILENO);
    if (!sources.remote) {
        sources.default_keyboard = file_text(kDefaultKeyboardFile);
        sources.xorg_keyboard = file_text(kXorgKeyboardFile);
    }
    return sources;
}

const LayoutChoice& run_layout_choice() {
    static const LayoutChoice choice = choose_layout(read_layout_sources());
    return choice;
}

const char* run_layout_note() {
    static const std::string note =
        layout_note(run_layout_choice(), getenv("SSH_CONNECTION") != nullptr);
    return note.c_str();
}
