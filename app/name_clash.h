// The refusal before the editor starts when several files answer to one DOS name: DOS could
// not tell them apart, so nothing is touched. The Linux build finds the clash in the target's
// directory, the page in the folder it opened (web/files.js).
#pragma once

// Writes the refusal on standard error, two lines ("QM.EXE: more than one file has this
// name, nothing touched", "QM.EXE, qm.exe: the same name to DOS"), and returns the failure
// status. `names` are the clashing names as the disk has them, joined by kNameListSeparator.
int refuse_name_clash(const char* dos_name, const char* names);
