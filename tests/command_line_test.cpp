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
    for (const LinuxCase& c : cases) {
        std::string shown;
        for (const char* w : c.words) {
            shown += std::string("[") + w + "]";
        }
        SCOPED_TRACE(shown);
        const Command command = parse_command_line(int(c.words.size()), c.words.data());
        EXPECT_EQ(command.action, c.action);
        if (c.word == nullptr) {
            EXPECT_EQ(command.word, nullptr);
        } else {
            ASSERT_NE(command.word, nullptr);
            EXPECT_STREQ(command.word, c.word);
        }
    }
}

TEST(CommandLine, RefusedAndPathWordsPointIntoTheArguments) {
    const char* words[] = {"first", "second"};
    EXPECT_EQ(parse_command_line(1, words).word, words[0]);
    EXPECT_EQ(parse_command_line(2, words).word, words[1]);
}

struct DosCase {
    std::string tail;  // the bytes DOS passes, without the length byte
    int length;        // the length byte; -1: the tail's own length
    CommandAction action;
};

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
        const uint8_t length = uint8_t(c.length < 0 ? c.tail.size() : size_t(c.length));
        EXPECT_EQ(parse_dos_command_tail(c.tail.data(), length), c.action);
    }
}

}  // namespace
