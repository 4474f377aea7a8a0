// The DOS-name rules (runtime/dos_names) as an export of the program, for the page's file
// interface (web/files.js), which calls it through ccall on an instance of the program of its
// own that never runs (a run's instance cannot be called while it waits for the page). One
// call serves both rules: a name answers to a DOS name exactly when the DOS name in the case
// of that name is the name itself (runtime/dos_names.h).
#include <emscripten/emscripten.h>

#include "runtime/dos_names.h"
#include "runtime/format.h"

namespace {

// Room for a name made here: the program's DOS names are 8.3 names.
constexpr int kDosNameRoom = 13;

char made_name[kDosNameRoom];

}  // namespace

// `dos_name` in the case of `found`; an empty name for a `dos_name` longer than an 8.3 name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmk_name_in_case_of(const char* found,
                                                                const char* dos_name) {
    made_name[0] = 0;
    if (text_length(dos_name) < kDosNameRoom) {
        name_in_case_of(found, dos_name, made_name);
    }
    return made_name;
}
