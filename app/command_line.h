// The command line: what the words after the program's name ask for, in each build's
// convention. Pure functions over the words; the entry points print and act on the answer.
#pragma once

#include <stdint.h>

// What a command line asks for.
enum CommandAction : uint8_t {
    kCommandEdit,           // run the editor, in the directory of Command::word when given
    kCommandHelp,           // the usage on standard output, status 0
    kCommandVersion,        // "qmk VERSION" on standard output, status 0
    kCommandUnknownOption,  // Command::word is no option: usage on standard error, status 1
    kCommandExtraPath,      // Command::word is a second path: usage on standard error, status 1
};

struct Command {
    CommandAction action;
    // kCommandEdit: the path named (a directory, or a file whose last component is QM.EXE
    // in any case), 0 for the current directory. kCommandUnknownOption and
    // kCommandExtraPath: the word refused. Points into the words passed in.
    const char* word;
};

// Linux: `qmk [DIRECTORY | PATH/QM.EXE]`, `-h`/`--help`, `-V`/`--version`. `words` are the
// `count` arguments after the program's name. Read left to right, the first help or
// version option or the first fault decides; after "--" every word is a path. A lone "-"
// is a path.
Command parse_command_line(int count, const char* const* words);

// DOS: the command tail, `length` bytes of `tail` as DOS passes it (a carriage return ends
// it early). Blanks alone: kCommandEdit; "/?" between blanks: kCommandHelp; anything
// else: kCommandUnknownOption. DOS takes no path.
CommandAction parse_dos_command_tail(const char* tail, uint8_t length);
