// The entry point of qmk.html, the browser build: the page calls it once for each run, in a
// fresh instance of the program, after it has found and read the target (web/files.js). The
// run's messages go to the page; the result is the exit status.
#include <emscripten/emscripten.h>

#include "app/flow.h"
#include "app/name_clash.h"

// `clash_dos_name` and `clash_names` are 0, or the DOS name that several files of the folder
// answer to and those files' names, joined by kNameListSeparator: then the run is the refusal
// alone, in the words of the other builds.
extern "C" EMSCRIPTEN_KEEPALIVE int qmk_web_run(const char* clash_dos_name,
                                                const char* clash_names) {
    if (clash_dos_name != 0) {
        return refuse_name_clash(clash_dos_name, clash_names);
    }
    return run_qmk();
}
