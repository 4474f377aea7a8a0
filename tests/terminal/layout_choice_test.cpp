// The keyboard layout chosen from the variable, the system's keyboard configuration, the
// session and the terminal, and the note that names it.
#include "console/linux/terminal/layout_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "console/pc.h"

namespace {

// Layout and variant are comma lists here, and the variant's first entry is empty, so the first
// layout is plain "de". The other keys are ones the reader must pass over.
const char kDebianGerman[] =
    "# KEYBOARD CONFIGURATION FILE\n"
    "XKBMODEL=\"pc105\"\n"
    "XKBLAYOUT=\"de,us\"\n"
    "XKBVARIANT=\",altgr-intl\"\n"
    "XKBOPTIONS=\"\"\n"
    "BACKSPACE=\"guess\"\n";
// Values without quotes; the first layout with its variant gives fr(bepo).
const char kDebianBepoUnquoted[] = "XKBLAYOUT=fr\nXKBVARIANT=bepo\n";
// A commented-out layout and an empty XKBLAYOUT: the file names no layout, so the choice falls to
// the xorg file.
const char kDebianNoLayout[] = "XKBMODEL=\"pc105\"\n# XKBLAYOUT=\"de\"\nXKBLAYOUT=\"\"\n";
// Layout and variant come as Option lines of an InputClass section; the first entries, "fr" and
// "bepo", give fr(bepo).
const char kXorgFrench[] =
    "# Written by systemd-localed(8)\n"
    "Section \"InputClass\"\n"
    "        Identifier \"system-keyboard\"\n"
    "        MatchIsKeyboard \"on\"\n"
    "        Option \"XkbLayout\" \"fr,de\"\n"
    "        Option \"XkbModel\" \"pc105\"\n"
    "        Option \"XkbVariant\" \"bepo,\"\n"
    "EndSection\n";

// The sources are listed as the variable, TERM, over SSH, the Linux console, then the Debian and
// xorg file texts. A kitty TERM or the Linux console reads keys by place and wins even over the
// variable. Otherwise precedence runs: a non-empty variable, then the Debian file, then the xorg
// file (both skipped over SSH), then "us".
TEST(LayoutChoice, FromEachSource) {
    struct Case {
        const char* what;
        LayoutSources sources;
        LayoutSource source;
        // The layout as named even when the tables lack it; `known` says whether they have it.
        const char* name;
        bool known;
        const char* note;
    };
    // "xterm-256color" is a TERM value with no special treatment, so layout sources decide.
    const char* kitty = "xterm-kitty";
    const char* xterm = "xterm-256color";
    const Case cases[] = {
        {"the variable",
         {"de", xterm, false, false, kDebianBepoUnquoted, ""},
         LayoutSource::kVariable,
         "de",
         true,
         "Keys are read with the keyboard layout de, from QMK_KEYBOARD_LAYOUT"},
        {"the variable with a variant, a list and blanks",
         {" fr(bepo) , us", xterm, false, false, "", ""},
         LayoutSource::kVariable,
         "fr(bepo)",
         true,
         "Keys are read with the keyboard layout fr(bepo), from QMK_KEYBOARD_LAYOUT"},
        {"the variable over SSH",
         {"de", xterm, true, false, "", ""},
         LayoutSource::kVariable,
         "de",
         true,
         "Keys are read with the keyboard layout de, from QMK_KEYBOARD_LAYOUT"},
        {"a layout the tables lack",
         {"xx(yy)", xterm, false, false, kDebianGerman, ""},
         LayoutSource::kVariable,
         "xx(yy)",
         false,
         "Keys are read with the keyboard layout us: qmk does not know the layout xx(yy) that "
         "QMK_KEYBOARD_LAYOUT names"},
        {"an empty variable is not set",
         {"", xterm, false, false, kDebianGerman, ""},
         LayoutSource::kDefaultKeyboard,
         "de",
         true,
         "Keys are read with the keyboard layout de, from /etc/default/keyboard"},
        {"Debian's file: first layout, its variant empty",
         {nullptr, xterm, false, false, kDebianGerman, kXorgFrench},
         LayoutSource::kDefaultKeyboard,
         "de",
         true,
         "Keys are read with the keyboard layout de, from /etc/default/keyboard"},
        {"Debian's file unquoted, with a variant",
         {nullptr, xterm, false, false, kDebianBepoUnquoted, ""},
         LayoutSource::kDefaultKeyboard,
         "fr(bepo)",
         true,
         "Keys are read with the keyboard layout fr(bepo), from /etc/default/keyboard"},
        {"systemd's file where Debian's names none",
         {nullptr, xterm, false, false, kDebianNoLayout, kXorgFrench},
         LayoutSource::kXorgKeyboard,
         "fr(bepo)",
         true,
         "Keys are read with the keyboard layout fr(bepo), from "
         "/etc/X11/xorg.conf.d/00-keyboard.conf"},
        {"over SSH the system's files are not the user's",
         {nullptr, xterm, true, false, kDebianGerman, kXorgFrench},
         LayoutSource::kDefault,
         "us",
         true,
         "Keys are read with the keyboard layout us, the default (over SSH; name yours with "
         "QMK_KEYBOARD_LAYOUT)"},
        {"nothing names a layout",
         {nullptr, nullptr, false, false, "", ""},
         LayoutSource::kDefault,
         "us",
         true,
         "Keys are read with the keyboard layout us, the default"},
        {"kitty reports places",
         {"de", kitty, false, false, kDebianGerman, ""},
         LayoutSource::kKitty,
         "us",
         true,
         "Keys are read by their place on the keyboard, as kitty reports it"},
        {"the Linux console gives key codes",
         {nullptr, "linux", false, true, kDebianGerman, ""},
         LayoutSource::kLinuxConsole,
         "de",
         true,
         "Keys are read by their place on the keyboard, from the Linux console's key codes"},
    };
    // Checks the source, name, known flag and note, then that the chosen levels are the tables
    // find_keyboard_layout gives for the name. For an unknown name they must be the US tables,
    // since such a layout is read as US.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutChoice choice = choose_layout(c.sources);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.known, c.known);
        EXPECT_EQ(layout_note(choice, c.sources.remote), c.note);
        KeyboardLayout named = kUsLayout;
        if (!c.known) {
            named = kUsLayout;  // read as US
        } else {
            ASSERT_TRUE(find_keyboard_layout(c.name, named));
        }
        // Compares table pointers level by level, so the choice must hold the very tables the
        // lookup returns.
        for (size_t level = 0; level < kLayoutLevels; ++level) {
            EXPECT_EQ(choice.layout.levels[level], named.levels[level]) << "level " << level;
        }
    }
}

// Takes the first comma entry of each list with blanks trimmed, adding the variant in parentheses
// only when it is non-empty. An empty first layout gives "" whatever follows: ",de" gives "", and
// so does "" with "nodeadkeys".
TEST(LayoutChoice, FirstLayoutOfLists) {
    struct Case {
        const char* layouts;
        const char* variants;
        const char* name;
    };
    const Case cases[] = {
        {"de", "", "de"},
        {"de,us", ",intl", "de"},
        {"fr,us", "bepo,", "fr(bepo)"},
        {" gb , us ", " extd", "gb(extd)"},
        {"", "nodeadkeys", ""},
        {",de", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_layout_name(c.layouts, c.variants), c.name)
            << c.layouts << " / " << c.variants;
    }
}

// The generated tables name xkb-data's layouts and variants; those that type the main block
// as "us" does have no table of their own.
TEST(LayoutChoice, TablesKnowTheBaseList) {
    // Layouts whose main block differs from US; each must be found with both level 0 and level 1
    // tables set.
    const char* const different[] = {"de", "fr",         "fr(bepo)", "ru",
                                     "gb", "us(dvorak)", "be",       "ch(fr)"};
    for (const char* name : different) {
        KeyboardLayout layout = kUsLayout;
        EXPECT_TRUE(find_keyboard_layout(name, layout)) << name;
        EXPECT_NE(layout.levels[0], nullptr) << name;
        EXPECT_NE(layout.levels[1], nullptr) << name;
    }
    // Starts zeroed: "us" is found, yet level 0 stays null, because US has no table of its own.
    KeyboardLayout us = {};
    EXPECT_TRUE(find_keyboard_layout("us", us));
    EXPECT_EQ(us.levels[0], nullptr);
    KeyboardLayout none = kUsLayout;
    // A variant cut short ("de(") and an empty name are not found.
    EXPECT_FALSE(find_keyboard_layout("de(", none));
    EXPECT_FALSE(find_keyboard_layout("", none));
}

// Windows Terminal (WT_SESSION set) reports each key's place once its win32-input-mode is
// set: as with kitty, no layout is needed, whatever names one.
TEST(LayoutChoice, WindowsTerminalReportsPlaces) {
    // windows_terminal is set after the brace list, which leaves it value-initialised; it wins
    // over both the variable and the Debian file.
    LayoutSources sources = {"de", "xterm-256color", false, false, kDebianGerman, ""};
    sources.windows_terminal = true;
    const LayoutChoice choice = choose_layout(sources);
    EXPECT_EQ(choice.source, LayoutSource::kWindowsTerminal);
    // Reading keys by place needs no layout table, so level 0 stays null.
    EXPECT_EQ(choice.layout.levels[0], nullptr);
    EXPECT_EQ(layout_note(choice, false),
              "Keys are read by their place on the keyboard, as Windows Terminal reports it");
}

}  // namespace

namespace {

// The platform's note, as qmk --help prints it: made from the environment before any
// console is opened (the first call decides for the run).
TEST(LayoutChoice, NoteBeforeTheConsoleOpens) {
    // Overwrite 1 replaces any values already set. The first call decides for the run, so this
    // expectation holds only if nothing earlier in the process asked for the note.
    setenv("QMK_KEYBOARD_LAYOUT", "fr(bepo)", 1);
    setenv("TERM", "xterm-256color", 1);
    EXPECT_STREQ(pc_keyboard_layout_note(),
                 "Keys are read with the keyboard layout fr(bepo), from QMK_KEYBOARD_LAYOUT");
}

}  // namespace
