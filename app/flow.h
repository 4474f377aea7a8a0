// The whole run: load and check "QM.EXE", run the editor, and on Write keep the previous
// file as "QM.BAK" and put the edited image in its place.
#pragma once

// The exit status of a run: after Abort or a completed Write, and after any failure.
constexpr int kSuccessStatus = 0;
constexpr int kFailureStatus = 1;

// Runs once in the current directory and returns the exit status: 0 after Abort or a
// completed Write, 1 after any failure (its one-line message already on standard error).
// The console is closed again whenever this returns.
int run_qmk();
