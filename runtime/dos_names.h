// The DOS-name rules, for every build whose disk has names in more than one case (Linux, the
// browser's folders): DOS, FAT and DOSBox find "QM.EXE" whatever the case of the name on the
// disk, so a name answers to a DOS name when the two differ at most in the case of ASCII
// letters, and the names this program creates follow the case of the target's name as found
// ("qm.bak" beside "qm.exe"). Pure functions, freestanding; the page calls them through the
// program's exports (runtime/web/page_names).
#pragma once

// True when `name` answers to `dos_name`: equal but for the case of ASCII letters. Other
// bytes (those of 80h and above included) must be equal.
bool is_dos_name(const char* name, const char* dos_name);

// Writes `dos_name` into `out` (room for strlen(dos_name) + 1 bytes) in the case of
// `found`, a name of the same pattern ("Qm.Exe" for "QM.BAK" gives "Qm.Bak"): each letter
// takes the case of the letter at the same position in `found`, or, where `found` has no
// letter there, of the nearest letter before that position; upper case when there is none.
// `found` answers to `dos_name` exactly when this gives `found` itself.
void name_in_case_of(const char* found, const char* dos_name, char* out);

// What joins the names of a clash in a message ("QM.EXE, qm.exe").
const char kNameListSeparator[] = ", ";
