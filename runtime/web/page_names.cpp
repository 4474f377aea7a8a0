// The DOS-name rules (runtime/dos_names) as exports of the program, for the page's file
// interface (web/files.js), which calls them through ccall on an instance of the program of
// their own that never runs (a run's instance cannot be called while it waits for the page).
#include <emscripten/emscripten.h>

#include "runtime/dos_names.h"
#include "runtime/format.h"

namespace {

// Room for a name made here: the program's DOS names are 8.3 names.
constexpr int kDosNameRoom = 13;

char made_name[kDosNameRoom];

}  // namespace

// 1 when `name` answers to `dos_name`, else 0.
extern "C" EMSCRIPTEN_KEEPALIVE int qmk_is_dos_name(const char* name, const char* dos_name) {
    return is_dos_name(name, dos_name) ? 1 : 0;
}

// `dos_name` in the case of `found`; an empty name for a `dos_name` longer than an 8.3 name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmk_name_in_case_of(const char* found,
                                                                const char* dos_name) {
    made_name[0] = 0;
    if (text_length(dos_name) < kDosNameRoom) {
        name_in_case_of(found, dos_name, made_name);
    }
    return made_name;
}
