// The paragraph qmk.exe's --help adds after the usage's colour text: how a path is written on
// Windows, and what the editor needs of the console.
#pragma once

constexpr char kWindowsHelpText[] =
    "\n"
    "PATH may use \\ or / (C:\\DOS\\QM\\QM.EXE); any folder name works. The editor needs\n"
    "a console window (cmd, PowerShell or Windows Terminal) of at least 80x25; keys\n"
    "are read by their place on the keyboard, whatever the layout.\n";
