// The reasons the Write gives of its own, where no system call failed: the second line of a
// failed Write's report ("QM.EXE: its bytes differ from those loaded") in every build that
// words one itself (runtime/posix, and the page's web/files.js through the generated
// constants of tools/make_web_constants). One home for each text.
#pragma once

// The target's name now leads to another file than the one loaded or opened.
const char kOtherFileReason[] = "another file now has the name";
// The target's name leads nowhere now (the page: the file was removed or renamed).
const char kGoneReason[] = "no longer there";
// The target's name is not a file (the page: a folder).
const char kNotAFileReason[] = "not a file";
// The target holds other bytes than those loaded.
const char kOtherBytesReason[] = "its bytes differ from those loaded";
// A file written and flushed does not read back as the bytes written.
const char kReadBackDiffersReason[] = "read back differs from the image written";
// Several names of a directory answer to one DOS name; said of the DOS name, and of the
// names it is said that they are the same name to DOS. Also a refusal before the editor
// (app/name_clash).
const char kSeveralNamesReason[] = "more than one file has this name";
const char kSameDosNameReason[] = "the same name to DOS";
// The target's directory could not be kept open when the target was loaded.
const char kNotResolvedReason[] = "not found where it was loaded from";
// The target itself has one of the names the Write makes its own files under.
const char kOwnNameReason[] = "a name the write keeps for its own files";
// File attributes that forbid the Write (chattr +i, +a).
const char kImmutableReason[] = "marked immutable";
const char kAppendOnlyReason[] = "marked append-only";
// The target is updated in place, so the image must keep its length.
const char kOtherLengthReason[] = "the edited image has another length";
