// Choosing the keyboard layout from the run's environment and configuration texts.
#include "console/linux/terminal/layout_choice.h"

#include <string.h>

#include "console/linux/terminal/keyboard_protocols.h"
#include "runtime/format.h"

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) {
        return "";
    }
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string first_item(const std::string& list) {
    return trimmed(list.substr(0, list.find(',')));
}

// A shell assignment's value: the rest of the line, its quotes taken off.
std::string unquoted(std::string value) {
    value = trimmed(value);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The line of `text` that starts at `*start`, trimmed; `*start` moves past it. Callers
// loop while `*start` < text.size().
std::string next_line(const std::string& text, size_t* start) {
    size_t end = text.find('\n', *start);
    if (end == std::string::npos) {
        end = text.size();
    }
    const std::string line = trimmed(text.substr(*start, end - *start));
    *start = end + 1;
    return line;
}

// The value of `VARIABLE=value` lines (the last one wins, as in the shell).
std::string shell_value(const std::string& text, const char* variable) {
    std::string value;
    size_t start = 0;
    while (start < text.size()) {
        const std::string line = next_line(text, &start);
        const size_t length = strlen(variable);
        if (line.compare(0, length, variable) == 0 && line.size() > length && line[length] == '=') {
            value = unquoted(line.substr(length + 1));
        }
    }
    return value;
}

// True where `text` and `name` (ASCII) are equal without regard to the case of letters.
bool same_name(const std::string& text, const char* name) {
    return same_text_any_case(text.data(), int(text.size()), name);
}

// The quoted value of an `Option "name" "value"` line (name without regard to case).
std::string xorg_option(const std::string& text, const char* name) {
    std::string value;
    size_t start = 0;
    while (start < text.size()) {
        const std::string line = next_line(text, &start);
        if (!same_name(line.substr(0, 6), "Option")) {
            continue;
        }
        // The four quotes around the option's name and its value.
        size_t quotes[4];
        size_t at = 0;
        int found = 0;
        while (found < 4 && (at = line.find('"', at)) != std::string::npos) {
            quotes[found++] = at++;
        }
        if (found == 4 && same_name(line.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1), name)) {
            value = line.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1);
        }
    }
    return value;
}

LayoutChoice named(LayoutSource source, const std::string& name) {
    LayoutChoice choice = {source, name, false, kUsLayout};
    choice.known = find_keyboard_layout(name.c_str(), choice.layout);
    if (!choice.known) {
        choice.layout = kUsLayout;
    }
    return choice;
}

const char* source_text(LayoutSource source) {
    switch (source) {
        case LayoutSource::kVariable:
            return kLayoutVariable;
        case LayoutSource::kDefaultKeyboard:
            return kDefaultKeyboardFile;
        case LayoutSource::kXorgKeyboard:
            return kXorgKeyboardFile;
        default:
            return "";
    }
}

}  // namespace

std::string first_layout_name(const std::string& layouts, const std::string& variants) {
    const std::string layout = first_item(layouts);
    const std::string variant = first_item(variants);
    if (layout.empty() || variant.empty()) {
        return layout;
    }
    return layout + "(" + variant + ")";
}

std::string layout_of_default_keyboard(const std::string& text) {
    return first_layout_name(shell_value(text, "XKBLAYOUT"), shell_value(text, "XKBVARIANT"));
}

std::string layout_of_xorg_keyboard(const std::string& text) {
    return first_layout_name(xorg_option(text, "XkbLayout"), xorg_option(text, "XkbVariant"));
}

LayoutChoice choose_layout(const LayoutSources& sources) {
    if (sources.virtual_console) {
        // Where the console refuses key codes its characters are read like a terminal's.
        LayoutSources as_terminal = sources;
        as_terminal.virtual_console = false;
        LayoutChoice choice = choose_layout(as_terminal);
        choice.source = LayoutSource::kLinuxConsole;
        return choice;
    }
    if (sources.term != nullptr && strcmp(sources.term, "xterm-kitty") == 0) {
        return LayoutChoice{LayoutSource::kKitty, "us", true, kUsLayout};
    }
    if (sources.windows_terminal) {
        return LayoutChoice{LayoutSource::kWindowsTerminal, "us", true, kUsLayout};
    }
    if (sources.variable != nullptr) {
        const std::string name = first_item(sources.variable);
        if (!name.empty()) {
            return named(LayoutSource::kVariable, name);
        }
    }
    if (!sources.remote) {
        const std::string system = layout_of_default_keyboard(sources.default_keyboard);
        if (!system.empty()) {
            return named(LayoutSource::kDefaultKeyboard, system);
        }
        const std::string xorg = layout_of_xorg_keyboard(sources.xorg_keyboard);
        if (!xorg.empty()) {
            return named(LayoutSource::kXorgKeyboard, xorg);
        }
    }
    return LayoutChoice{LayoutSource::kDefault, "us", true, kUsLayout};
}

std::string layout_note(const LayoutChoice& choice, bool remote) {
    // The note's wording: where the console's key codes give places (a terminal protocol's
    // own note is in its row), and the parts around the layout's name and where it was named.
    static const char kConsolePlaces[] =
        "Keys are read by their place on the keyboard, from the Linux console's key codes";
    static const char kLayout[] = "Keys are read with the keyboard layout ";
    static const char kDefault[] = ", the default";
    static const char kDefaultOverSsh[] = ", the default (over SSH; name yours with ";
    static const char kUnknown[] = "us: qmk does not know the layout ";
    switch (choice.source) {
        case LayoutSource::kKitty:
            return protocol_row(KeyboardProtocol::kKitty)->places_note;
        case LayoutSource::kWindowsTerminal:
            return protocol_row(KeyboardProtocol::kWin32)->places_note;
        case LayoutSource::kLinuxConsole:
            return kConsolePlaces;
        case LayoutSource::kDefault:
            return std::string(kLayout) + "us" +
                   (remote ? std::string(kDefaultOverSsh) + kLayoutVariable + ")" : kDefault);
        default:
            break;
    }
    if (!choice.known) {
        return std::string(kLayout) + kUnknown + choice.name + " that " +
               source_text(choice.source) + " names";
    }
    return std::string(kLayout) + choice.name + ", from " + source_text(choice.source);
}
