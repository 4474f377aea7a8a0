// Which keyboard layout a terminal's characters are read with, and the one-line note that
// says so: the terminal's own key places where it reports them (kitty, Windows Terminal; the
// Linux console's key codes), else the layout named by QMK_KEYBOARD_LAYOUT, else in a local session
// the system's keyboard configuration (its first layout), else US. Pure functions, no I/O: the
// texts of the configuration files come in as strings.
#pragma once

#include <string>

#include "console/linux/terminal/keyboard_layout.h"

// The variable a user names the layout with, as xkb names it: "de", "fr(bepo)".
constexpr char kLayoutVariable[] = "QMK_KEYBOARD_LAYOUT";
// The system's keyboard configuration: Debian's (console-setup, shell variables XKBLAYOUT
// and XKBVARIANT), and systemd-localed's X11 one (Option "XkbLayout" / "XkbVariant").
constexpr char kDefaultKeyboardFile[] = "/etc/default/keyboard";
constexpr char kXorgKeyboardFile[] = "/etc/X11/xorg.conf.d/00-keyboard.conf";

// What the run finds to choose by.
struct LayoutSources {
    const char* variable;           // QMK_KEYBOARD_LAYOUT, 0 when not set
    const char* term;               // TERM, 0 when not set
    bool remote;                    // SSH_CONNECTION is set: the system's layout is not the user's
    bool virtual_console;           // standard input is a Linux virtual console
    std::string default_keyboard;   // kDefaultKeyboardFile's text, empty where unreadable
    std::string xorg_keyboard;      // kXorgKeyboardFile's text, empty where unreadable
    bool windows_terminal = false;  // WT_SESSION is set: Windows Terminal started the session
};

enum class LayoutSource {
    kKitty,            // kitty reports each key's place: characters are read as US ones
    kWindowsTerminal,  // so does Windows Terminal, once qmk has set its win32-input-mode
    kLinuxConsole,     // key codes are places already; characters, where the console
                       // refuses key codes, read with the layout chosen as for a terminal
    kVariable,         // QMK_KEYBOARD_LAYOUT
    kDefaultKeyboard,
    kXorgKeyboard,
    kDefault,  // US
};

struct LayoutChoice {
    LayoutSource source;
    std::string name;       // the layout as named ("us" for kKitty, kWindowsTerminal, kDefault)
    bool known;             // false: the tables have no layout `name`, read as US instead
    KeyboardLayout layout;  // what characters are mapped back through
};

LayoutChoice choose_layout(const LayoutSources& sources);

// The note: one line, no line end, naming the layout and where it came from.
std::string layout_note(const LayoutChoice& choice, bool remote);

// The first layout of comma-separated xkb layout and variant lists, as one name:
// ("de,us", ",nodeadkeys") is "de", ("fr", "bepo") "fr(bepo)"; blanks around items dropped.
std::string first_layout_name(const std::string& layouts, const std::string& variants);

// The first layout of a /etc/default/keyboard text (XKBLAYOUT, XKBVARIANT, quoted or not),
// of an xorg.conf.d keyboard section (Option "XkbLayout" "...", "XkbVariant"); "" where the
// text names none.
std::string layout_of_default_keyboard(const std::string& text);
std::string layout_of_xorg_keyboard(const std::string& text);
