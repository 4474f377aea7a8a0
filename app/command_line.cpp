// The command line of both builds, read without touching the system.
#include "app/command_line.h"

#include <string.h>

#include "runtime/format.h"

namespace {

// Options of the Linux build, short and long.
const char* const kHelpOptions[] = {"-h", "--help"};
const char* const kVersionOptions[] = {"-V", "--version"};
const char kShowOption[] = "--show";
const char kSetOption[] = "--set";
const char kEndOfOptions[] = "--";

// Switches of the DOS build, in any case, and what each asks for.
const char* const kDosSwitches[] = {"/?", "/SHOW", "/SET"};
const CommandAction kDosSwitchActions[] = {kCommandHelp, kCommandShow, kCommandSet};
const int kDosSwitchCount = sizeof kDosSwitches / sizeof kDosSwitches[0];
const char kCarriageReturn = '\r';

// Only words with it after --set (/SET) are settings.
const char kSettingMark = '=';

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

bool has_setting_mark(const char* word, int length) {
    for (int i = 0; i < length; ++i) {
        if (word[i] == kSettingMark) {
            return true;
        }
    }
    return false;
}

// Makes `action`, about the word, the answer of `command`: a help, a version or a refusal.
void decide(Command* command, CommandAction action, const char* word, int length) {
    command->action = action;
    command->word = word;
    command->word_length = length;
}

// Reads one word that is neither a path nor another option: a --show or --set (/SHOW,
// /SET) as `mode`, else (kCommandEdit) a setting. Refuses a second mode and a setting that
// is not accepted.
void read_word(Command* command, CommandAction mode, const char* word, int length) {
    if (mode == kCommandEdit) {
        const SettingFault fault = add_setting(&command->change, word, length);
        if (fault != kSettingAccepted) {
            decide(command, kCommandBadSetting, word, length);
            command->fault = fault;
        }
    } else if (command->action != kCommandEdit) {
        decide(command, kCommandExtraMode, word, length);
    } else {
        command->action = mode;
    }
}

// A help or version option or a refusal ends the reading of a Linux command line.
bool decided(const Command& command) {
    return command.action >= kCommandHelp;
}

// The command read to its end: a --set (/SET) that named no setting is refused.
void finish(Command* command) {
    if (command->action == kCommandSet && command->change.named == 0) {
        command->action = kCommandNoSetting;
    }
}

}  // namespace

Command parse_command_line(int count, const char* const* words) {
    Command command;
    memset(&command, 0, sizeof command);
    bool options_ended = false;
    for (int i = 0; i < count && !decided(command); ++i) {
        const char* word = words[i];
        const int length = text_length(word);
        const bool option = !options_ended && word[0] == '-' && word[1] != 0;
        if (option && same_text(word, kEndOfOptions)) {
            options_ended = true;
        } else if (option && is_one_of(word, kHelpOptions)) {
            decide(&command, kCommandHelp, 0, 0);
        } else if (option && is_one_of(word, kVersionOptions)) {
            decide(&command, kCommandVersion, 0, 0);
        } else if (option && same_text(word, kShowOption)) {
            read_word(&command, kCommandShow, word, length);
        } else if (option && same_text(word, kSetOption)) {
            read_word(&command, kCommandSet, word, length);
        } else if (option) {
            decide(&command, kCommandUnknownOption, word, length);
        } else if (!options_ended && command.action == kCommandSet &&
                   has_setting_mark(word, length)) {
            read_word(&command, kCommandEdit, word, length);
        } else if (command.word != 0) {
            decide(&command, kCommandExtraPath, word, length);
        } else {
            command.word = word;
            command.word_length = length;
        }
    }
    finish(&command);
    return command;
}

Command read_dos_command_tail(const char* tail, uint8_t length) {
    Command command;
    memset(&command, 0, sizeof command);
    // "/?" is a switch like the others, with nothing before or after it.
    for (int at = 0, end = 0; command.action < kCommandUnknownOption; at = end) {
        while (at < length && is_blank(tail[at])) {
            ++at;
        }
        end = at;
        while (end < length && tail[end] != kCarriageReturn && !is_blank(tail[end])) {
            ++end;
        }
        const char* word = tail + at;
        const int word_length = end - at;
        if (word_length == 0) {
            break;
        }
        const int which = find_name(kDosSwitches, kDosSwitchCount, word, word_length);
        if (which >= 0) {
            read_word(&command, kDosSwitchActions[which], word, word_length);
        } else if (command.action == kCommandSet && has_setting_mark(word, word_length)) {
            read_word(&command, kCommandEdit, word, word_length);
        } else {
            decide(&command, kCommandUnknownOption, word, word_length);
        }
    }
    // QMK.COM answers a second switch as any other word it does not take.
    if (command.action == kCommandExtraMode) {
        command.action = kCommandUnknownOption;
    }
    finish(&command);
    return command;
}

CommandAction parse_dos_command_tail(const char* tail, uint8_t length) {
    return CommandAction(read_dos_command_tail(tail, length).action);
}
