// The command line of both builds: what each list of words asks for.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LinuxCase {
    std::vector<const char*> words;
    CommandAction action;
    const char* word;  // the path or refused word expected, 0 for none
};

// Each case passes only the arguments, with no program name, so an empty list edits with no path.
// Help or version wins even after a path. A first unknown option wins over a later --help. A
// second path gives kCommandExtraPath naming that second word, even before --help. After "--"
// every word is a path, including "--" itself. "/?" and "" are ordinary paths.
TEST(CommandLine, LinuxWords) {
    const LinuxCase cases[] = {
        // words                             action                  word
        {{}, kCommandEdit, nullptr},
        {{"games/qm"}, kCommandEdit, "games/qm"},
        {{"games/qm/qm.exe"}, kCommandEdit, "games/qm/qm.exe"},
        {{"-"}, kCommandEdit, "-"},
        {{""}, kCommandEdit, ""},
        {{"-h"}, kCommandHelp, nullptr},
        {{"--help"}, kCommandHelp, nullptr},
        {{"-V"}, kCommandVersion, nullptr},
        {{"--version"}, kCommandVersion, nullptr},
        {{"dir", "--help"}, kCommandHelp, nullptr},
        {{"--version", "-x"}, kCommandVersion, nullptr},
        {{"-x", "--help"}, kCommandUnknownOption, "-x"},
        {{"-v"}, kCommandUnknownOption, "-v"},
        {{"-H"}, kCommandUnknownOption, "-H"},
        {{"--hel"}, kCommandUnknownOption, "--hel"},
        {{"--helpme"}, kCommandUnknownOption, "--helpme"},
        {{"-hV"}, kCommandUnknownOption, "-hV"},
        {{"/?"}, kCommandEdit, "/?"},
        {{"one", "two"}, kCommandExtraPath, "two"},
        {{"one", "two", "--help"}, kCommandExtraPath, "two"},
        {{"--", "--help"}, kCommandEdit, "--help"},
        {{"--", "-x"}, kCommandEdit, "-x"},
        {{"--", "--"}, kCommandEdit, "--"},
        {{"dir", "--", "-x"}, kCommandExtraPath, "-x"},
        {{"--"}, kCommandEdit, nullptr},
    };
    // The words are bracketed so that an empty word shows as "[]" and cannot be mistaken for no
    // words at all.
    for (const LinuxCase& c : cases) {
        std::string shown;
        for (const char* w : c.words) {
            shown += std::string("[") + w + "]";
        }
        SCOPED_TRACE(shown);
        const Command command = parse_command_line(int(c.words.size()), c.words.data());
        EXPECT_EQ(command.action, c.action);
        // ASSERT_NE ends this test before EXPECT_STREQ could be handed a null pointer.
        if (c.word == nullptr) {
            EXPECT_EQ(command.word, nullptr);
        } else {
            ASSERT_NE(command.word, nullptr);
            EXPECT_STREQ(command.word, c.word);
        }
    }
}

// The command's word must be the argument's own pointer, not a copy. With a count of 1 only
// "first" is seen, as the path. With 2, "second" is the refused extra path.
TEST(CommandLine, RefusedAndPathWordsPointIntoTheArguments) {
    const char* words[] = {"first", "second"};
    EXPECT_EQ(parse_command_line(1, words).word, words[0]);
    EXPECT_EQ(parse_command_line(2, words).word, words[1]);
}

// One command tail as DOS hands it over, with its separate length byte.
struct DosCase {
    std::string tail;  // the bytes DOS passes, without the length byte
    int length;        // the length byte; -1: the tail's own length
    CommandAction action;
};

// Only a lone, exactly written "/?" asks for help; surrounding spaces and tabs do not matter. Any
// other word, including a path, is refused as an unknown option. The length byte bounds what is
// read, and a carriage return ends the tail even before that length.
TEST(CommandLine, DosCommandTails) {
    const DosCase cases[] = {
        // tail            length  action
        {"", -1, kCommandEdit},
        {"\r", 0, kCommandEdit},
        {"   \t ", -1, kCommandEdit},
        {" /?", -1, kCommandHelp},
        {"/?", -1, kCommandHelp},
        {" /?  \t", -1, kCommandHelp},
        {" /?\r", 3, kCommandHelp},
        {" /?\rjunk", 8, kCommandHelp},  // a carriage return ends the tail
        {" /? /?", -1, kCommandUnknownOption},
        {" /?x", -1, kCommandUnknownOption},
        {" /", -1, kCommandUnknownOption},
        {" /h", -1, kCommandUnknownOption},
        {" /H", -1, kCommandUnknownOption},
        {" -h", -1, kCommandUnknownOption},
        {" --help", -1, kCommandUnknownOption},
        {" C:\\GAMES", -1, kCommandUnknownOption},
        {" ?", -1, kCommandUnknownOption},
        {" /?", 2, kCommandUnknownOption},  // the length cuts the switch short
        {" x /?", 1, kCommandEdit},         // nothing past the length counts
    };
    for (const DosCase& c : cases) {
        SCOPED_TRACE("[" + c.tail + "] length " + std::to_string(c.length));
        // The length is a single byte, as in DOS. For example, " /?\rjunk" with length 8 is still
        // help, because the carriage return at offset 3 ends the tail first.
        const uint8_t length = uint8_t(c.length < 0 ? c.tail.size() : size_t(c.length));
        EXPECT_EQ(parse_dos_command_tail(c.tail.data(), length), c.action);
    }
}

// One case for the --show and --set words, where named is the mask of settings the change carries.
struct ScriptCase {
    std::vector<const char*> words;
    CommandAction action;
    const char* word;  // the path or refused word expected, 0 for none
    uint8_t named;     // the settings named (bits of SettingName)
};

// --show and --set may stand anywhere. A word with "=" is a setting only after --set; otherwise,
// or after "--", it is a path. --help overrides good settings, but a bad setting refuses first. A
// second mode word gives kCommandExtraMode naming it. An upper-case setting name is refused.
TEST(CommandLine, LinuxShowAndSet) {
    constexpr uint8_t kHot = 1 << kHotKeySetting;
    constexpr uint8_t kText = 1 << kTextSetting;
    // All bits of the settings, 15 for the four settings the table sets.
    constexpr uint8_t kAll = (1 << kSettingCount) - 1;
    const ScriptCase cases[] = {
        // words                                               action   word  named
        {{"--show"}, kCommandShow, nullptr, 0},
        {{"--show", "games/qm"}, kCommandShow, "games/qm", 0},
        {{"games/qm", "--show"}, kCommandShow, "games/qm", 0},
        {{"--show", "a=b"}, kCommandShow, "a=b", 0},  // settings only after --set
        {{"--set", "hot-key=Alt+Q"}, kCommandSet, nullptr, kHot},
        {{"--set", "hot-key=Alt+Q", "text=1,14", "highlight=7,0", "status=4,15"},
         kCommandSet,
         nullptr,
         kAll},
        {{"--set", "text=1,14", "games/qm"}, kCommandSet, "games/qm", kText},
        {{"--set", "games/qm", "text=1,14"}, kCommandSet, "games/qm", kText},
        {{"games/qm", "--set", "text=1,14"}, kCommandSet, "games/qm", kText},
        {{"--set", "text=1,14", "--", "odd=dir"}, kCommandSet, "odd=dir", kText},
        {{"odd=dir", "--set", "text=1,14"}, kCommandSet, "odd=dir", kText},
        {{"--set", "text=1,14", "--help"}, kCommandHelp, nullptr, 0},
        {{"--set"}, kCommandNoSetting, nullptr, 0},
        {{"--set", "games/qm"}, kCommandNoSetting, "games/qm", 0},
        {{"--set", "--", "text=1,14"}, kCommandNoSetting, "text=1,14", 0},
        {{"--set", "text=16,0", "--help"}, kCommandBadSetting, "text=16,0", 0},
        {{"--set", "text=1,2", "TEXT=1,2"}, kCommandBadSetting, "TEXT=1,2", 0},
        {{"--set", "colour=1,2"}, kCommandBadSetting, "colour=1,2", 0},
        {{"--show", "--set", "text=1,2"}, kCommandExtraMode, "--set", 0},
        {{"--set", "text=1,2", "--show"}, kCommandExtraMode, "--show", 0},
        {{"--show", "--show"}, kCommandExtraMode, "--show", 0},
        {{"--SHOW"}, kCommandUnknownOption, "--SHOW", 0},
        {{"--set=text=1,2"}, kCommandUnknownOption, "--set=text=1,2", 0},
        {{"--set", "--text=1,2"}, kCommandUnknownOption, "--text=1,2", 0},
        {{"--show", "one", "two"}, kCommandExtraPath, "two", 0},
    };
    for (const ScriptCase& c : cases) {
        // The joined words are streamed into each failure message so that the failing case can be
        // identified.
        const Command command = parse_command_line(int(c.words.size()), c.words.data());
        std::string words;
        for (const char* w : c.words) {
            words += std::string(words.empty() ? "" : " ") + w;
        }
        // The word as the command names it, by its pointer and length.
        const std::string named = command.word == nullptr
                                      ? "(none)"
                                      : std::string(command.word, size_t(command.word_length));
        EXPECT_EQ(named, c.word == nullptr ? "(none)" : c.word) << words;
        EXPECT_EQ(command.action, c.action) << words;
        // named is checked only for kCommandSet; the 0 in the other cases is never compared.
        if (c.action == kCommandSet) {
            EXPECT_EQ(command.change.named, c.named) << words;
        }
    }
}

// The fault says why the setting was refused and indexes SettingFaultReasons for the text shown.
TEST(CommandLine, RefusedSettingsSayWhy) {
    const char* words[] = {"--set", "hot-key=Alt+Scan256"};
    const Command command = parse_command_line(2, words);
    EXPECT_EQ(command.action, kCommandBadSetting);
    EXPECT_EQ(command.fault, kSettingBadHotKey);
    EXPECT_STREQ(SettingFaultReasons[command.fault], "no such hot key");
}

struct DosScriptCase {
    std::string tail;
    CommandAction action;
    const char* word;  // the refused word expected, 0 for none
    uint8_t named;
};

// On DOS, /SHOW, /SET and setting names are case-insensitive, and tabs separate words too. The
// carriage return ends the tail, so HOT-KEY plus STATUS gives 1 + 8 = 9 and the later text is
// ignored. "TEXT" after "text" is refused as a repeat. Any word before the switch, after /SHOW, or
// a second switch is an unknown option naming that word. No path is taken.
TEST(CommandLine, DosShowAndSet) {
    const DosScriptCase cases[] = {
        // tail                                                          action  word named
        {" /SHOW", kCommandShow, nullptr, 0},
        {" /show", kCommandShow, nullptr, 0},
        {"/Show\r", kCommandShow, nullptr, 0},
        {" /SET hot-key=Alt+Q text=1,14 highlight=7,0 status=4,15", kCommandSet, nullptr, 15},
        {" /set HOT-KEY=ctrl+alt+f1\tSTATUS=0,7 \rtext=1,1", kCommandSet, nullptr, 9},
        {" /SET", kCommandNoSetting, nullptr, 0},
        {" /SET \rtext=1,1", kCommandNoSetting, nullptr, 0},
        {" /SET text=16,0 status=1,1", kCommandBadSetting, "text=16,0", 0},
        {" /SET text=1,1 TEXT=1,1", kCommandBadSetting, "TEXT=1,1", 0},
        {" /SET hot-key=Alt+T", kCommandSet, nullptr, 1},  // refused once the file is read
        {" /SET text", kCommandUnknownOption, "text", 0},
        {" text=1,1 /SET", kCommandUnknownOption, "text=1,1", 0},
        {" /SHOW text=1,1", kCommandUnknownOption, "text=1,1", 0},
        {" /SHOW /SET text=1,1", kCommandUnknownOption, "/SET", 0},
        {" /SHOW /SHOW", kCommandUnknownOption, "/SHOW", 0},
        {" /? /SHOW", kCommandUnknownOption, "/SHOW", 0},
        {" /SHOW /?", kCommandUnknownOption, "/?", 0},
        {" /SHOWX", kCommandUnknownOption, "/SHOWX", 0},
        {" /SHOW C:\\QM", kCommandUnknownOption, "C:\\QM", 0},
    };
    for (const DosScriptCase& c : cases) {
        SCOPED_TRACE("[" + c.tail + "]");
        // Unlike parse_dos_command_tail, this returns the whole Command, with its word and change.
        const Command command = read_dos_command_tail(c.tail.data(), uint8_t(c.tail.size()));
        EXPECT_EQ(command.action, c.action);
        // A case expecting no word leaves the command's word unchecked.
        if (c.word != nullptr) {
            ASSERT_NE(command.word, nullptr);
            EXPECT_EQ(std::string(command.word, size_t(command.word_length)), c.word);
        }
        if (c.action == kCommandSet) {
            EXPECT_EQ(command.change.named, c.named);
        }
    }
}

// The longest command a DOS line holds all four settings in, with room to spare: DOS gives a
// command line 126 characters.
TEST(CommandLine, AllFourSettingsFitADosCommandLine) {
    // The longest spelling of every setting: seven modifier names on the hot key and 15 in every
    // colour.
    const std::string line =
        "QMK /SET hot-key=R_Shift+L_Shift+Ctrl+Alt+Scroll+Num+Caps+Keypad5 text=15,15 "
        "highlight=15,15 status=15,15";
    EXPECT_LE(line.size(), 126u);
    // Dropping the three-letter program name leaves the leading space that DOS keeps in a tail.
    const std::string tail = line.substr(3);
    const Command command = read_dos_command_tail(tail.data(), uint8_t(tail.size()));
    EXPECT_EQ(command.action, kCommandSet);
    EXPECT_EQ(command.change.named, (1 << kSettingCount) - 1);
    // The seven modifier names give a mask with seven bits set, 0x7F.
    EXPECT_EQ(command.change.settings.hot_key.scan, 76);
    EXPECT_EQ(command.change.settings.hot_key.mask, 0x7F);
}

}  // namespace
