// The command line of both builds, read without touching the system.
#include "app/command_line.h"

namespace {

// Options of the Linux build, short and long.
const char* const kHelpOptions[] = {"-h", "--help"};
const char* const kVersionOptions[] = {"-V", "--version"};
constexpr char kEndOfOptions[] = "--";

constexpr char kDosHelpSwitch[] = "/?";
constexpr char kCarriageReturn = '\r';

bool same_text(const char* left, const char* right) {
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    return *left == *right;
}

bool is_one_of(const char* word, const char* const (&options)[2]) {
    return same_text(word, options[0]) || same_text(word, options[1]);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

Command parse_command_line(int count, const char* const* words) {
    Command command = {kCommandEdit, 0};
    bool options_ended = false;
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        const bool option = !options_ended && word[0] == '-' && word[1] != 0;
        if (option && same_text(word, kEndOfOptions)) {
            options_ended = true;
        } else if (option && is_one_of(word, kHelpOptions)) {
            return Command{kCommandHelp, 0};
        } else if (option && is_one_of(word, kVersionOptions)) {
            return Command{kCommandVersion, 0};
        } else if (option) {
            return Command{kCommandUnknownOption, word};
        } else if (command.word != 0) {
            return Command{kCommandExtraPath, word};
        } else {
            command.word = word;
        }
    }
    return command;
}

CommandAction parse_dos_command_tail(const char* tail, uint8_t length) {
    constexpr uint8_t kSwitchLength = sizeof kDosHelpSwitch - 1;
    uint8_t matched = 0;  // characters of the switch seen so far
    bool word_ended = false;
    for (uint8_t at = 0; at < length && tail[at] != kCarriageReturn; ++at) {
        if (is_blank(tail[at])) {
            word_ended = matched > 0;
        } else if (word_ended || matched == kSwitchLength || tail[at] != kDosHelpSwitch[matched]) {
            return kCommandUnknownOption;
        } else {
            ++matched;
        }
    }
    if (matched == 0) {
        return kCommandEdit;
    }
    return matched == kSwitchLength ? kCommandHelp : kCommandUnknownOption;
}
