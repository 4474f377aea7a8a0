// The command line: what the words after the program's name ask for, in each build's
// convention. Pure functions over the words; the entry points print and act on the answer.
#pragma once

#include <stdint.h>

#include "editor/settings_text.h"

// What a command line asks for. The refusals come last, from kCommandUnknownOption.
enum CommandAction {
    kCommandEdit,           // run the editor, in the directory of Command::word when given
    kCommandShow,           // print the settings, in the directory of Command::word when given
    kCommandSet,            // write Command::change, in the directory of Command::word if given
    kCommandHelp,           // the usage on standard output, status 0
    kCommandVersion,        // "qmk VERSION" on standard output, status 0
    kCommandUnknownOption,  // Command::word is no option: usage on standard error, status 1
    kCommandExtraPath,      // Command::word is a second path: usage on standard error, status 1
    kCommandBadSetting,     // Command::word is a setting refused for Command::fault, status 1
    kCommandNoSetting,      // --set (/SET) names no setting: usage on standard error, status 1
    kCommandExtraMode,      // Command::word is a second --show or --set: usage, status 1
};

struct Command {
    uint8_t action;  // a CommandAction
    // kCommandEdit, kCommandShow, kCommandSet: the path named (a directory, or a file whose
    // last component is QM.EXE in any case), 0 for the current directory. The refusals:
    // the word refused (kCommandNoSetting: the path, if any). Points into the words passed
    // in.
    const char* word;
    int word_length;        // characters of `word` (DOS words end at a blank, not a NUL)
    SettingsChange change;  // kCommandSet: the settings named
    uint8_t fault;          // kCommandBadSetting: why (a SettingFault)
};

// Linux: `qmk [DIRECTORY | PATH/QM.EXE]`, `qmk --show [DIRECTORY | PATH/QM.EXE]`,
// `qmk --set SETTING... [DIRECTORY | PATH/QM.EXE]`, `-h`/`--help`, `-V`/`--version`.
// `words` are the `count` arguments after the program's name. Read left to right, the
// first help or version option or the first fault decides; words with '=' after --set
// are settings; after "--" every word is a path. A lone "-" is a path.
Command parse_command_line(int count, const char* const* words);

// DOS: the command tail, `length` bytes of `tail` as DOS passes it (a carriage return ends
// it early), words between blanks. Blanks alone: kCommandEdit; "/?" alone: kCommandHelp;
// "/SHOW"; "/SET" and NAME=VALUE words; switches and names in any case. Any other word,
// and a second switch, is kCommandUnknownOption: DOS takes no path.
Command read_dos_command_tail(const char* tail, uint8_t length);
// What read_dos_command_tail asks for.
CommandAction parse_dos_command_tail(const char* tail, uint8_t length);
