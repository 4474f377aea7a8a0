// What each build prints when asked how it is used: qmk's --help (after its usage line)
// and QMK.COM's /?. Both are output, not messages; the manuals show them.
#pragma once

// qmk's usage of --show and --set, the lines after its usage line.
#define QMK_SCRIPT_USAGE_LINES                      \
    "       qmk --show [DIRECTORY | PATH/QM.EXE]\n" \
    "       qmk --set SETTING... [--] [DIRECTORY | PATH/QM.EXE]\n"
constexpr char kScriptUsageLines[] = QMK_SCRIPT_USAGE_LINES;

// qmk --help, after the usage line; the names of shifts and keys follow, from the editor's
// tables.
constexpr char kHelpText[] = QMK_SCRIPT_USAGE_LINES
    "Edits the hot key and the screen colours that Quillmar keeps in QM.EXE, in the\n"
    "current directory or the one named; the previous file is kept as QM.BAK.\n"
    "Names are found in any case, as DOS finds them (qm.exe, Qm.Exe); a new QM.BAK\n"
    "takes the case of QM.EXE.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --show         print the settings, one SETTING a line, and exit; no terminal\n"
    "                 is needed\n"
    "  --set          change the SETTINGs named (the words with = after --set) with\n"
    "                 the checks and the write of F10, silently; when QM.EXE holds\n"
    "                 them all already, nothing is written and QM.BAK stays\n"
    "\n"
    "Each SETTING is NAME=VALUE, as --show prints it (names in any case on input):\n"
    "  hot-key=KEYS   the shift names that are on, in the order below, then the key,\n"
    "                 joined by + (Alt+Q, L_Shift+Ctrl+F1, Caps+ESC); --show also\n"
    "                 prints Bit7 (bit 7 of the shift byte) and Scan<number> (a scan\n"
    "                 code without a name), which --set refuses\n";

// The column of the lists of shift and key names that follow kHelpText.
constexpr int kHelpListColumn = 17;

// qmk --help, after the names of shifts and keys.
constexpr char kHelpColourText[] =
    "  text=B,F       background and foreground colour of the text, 0-15 each\n"
    "  highlight=B,F  the same for highlighted text\n"
    "  status=B,F     the same for the status line\n";

// QMK.COM /?, and after any other argument on standard error; with DOS line ends, written
// as it stands. The names of keys are in QMK.TXT: the whole list would not fit QMK.COM.
constexpr char kDosUsage[] =
    "QMK edits the hot key and colours of QM.EXE in the current directory.\r\n"
    "Usage: QMK [/? | /SHOW | /SET SETTING...]\r\n"
    "SETTINGs as /SHOW shows: HOT-KEY=Alt+Q TEXT=1,14 HIGHLIGHT=7,0 STATUS=4,15\r\n";

// qmk.exe --help, after kHelpColourText: how a path is written on Windows, and the console.
const char kWindowsHelpText[] =
    "\n"
    "PATH may use \\ or / (C:\\DOS\\QM\\QM.EXE); any folder name works. The editor needs\n"
    "a console window (cmd, PowerShell or Windows Terminal) of at least 80x25; keys\n"
    "are read by their place on the keyboard, whatever the layout.\n";
