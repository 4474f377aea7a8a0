// What each build prints when asked how it is used: qmk's --help (after its usage line)
// and QMK.COM's /?. Both are output, not messages; the manuals show them.
#pragma once

// qmk --help, after the usage line.
constexpr char kHelpText[] =
    "Edits the hot key and the screen colours that Quillmar keeps in QM.EXE, in the\n"
    "current directory or the one named; the previous file is kept as QM.BAK.\n"
    "Names are found in any case, as DOS finds them (qm.exe, Qm.Exe); a new QM.BAK\n"
    "takes the case of QM.EXE.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

// QMK.COM /?, and after any other argument on standard error; with DOS line ends, written
// as it stands.
constexpr char kDosUsage[] =
    "QMK edits the hot key and colours of QM.EXE in the current directory.\r\n"
    "Usage: QMK [/?]\r\n";
