// The whole run: load and check "QM.EXE", run the editor (or take the settings a command
// line names), and on Write keep the previous file as "QM.BAK" and put the edited image in
// its place.
#pragma once

#include "editor/settings_text.h"

// The exit status of a run: after Abort or a completed Write, and after any failure.
const int kSuccessStatus = 0;
const int kFailureStatus = 1;

// Runs once in the current directory and returns the exit status: 0 after Abort or a
// completed Write, 1 after any failure (its one-line message already on standard error).
// The console is closed again whenever this returns.
int run_qmk();

// Loads and checks "QM.EXE" as run_qmk does, without the console, and puts its settings as
// format_settings lines, each ended by `line_end`, into `lines` (kSettingsTextSize bytes).
// Returns their length, or -1 after a message on standard error.
int run_show(char* lines, const char* line_end);

// Loads and checks "QM.EXE" as run_qmk does, without the console, gives it the settings
// `change` names, checks the hot key as F10 does (a refusal's text on standard error, saying
// so where the key is the file's own) and as the editor's capture would have (a named key
// other than the file's that the editor cannot capture is refused: "Alt+;: <reason>"), and
// writes it as the editor's Write does; a file that already holds every setting is left
// as it is, its backup too. Returns the exit status, 0 or 1 (after its message).
int run_set(const SettingsChange& change);
