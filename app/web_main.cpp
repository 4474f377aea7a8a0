// The entry point of qmk.html, the browser build: the page calls it once for each run, in a
// fresh instance of the program, after it has found and read the target (web/files.js), or
// has it refuse a folder where DOS could not tell the files apart. The run's messages go to
// the page; the result is the exit status.
#include <emscripten/emscripten.h>

#include "app/flow.h"
#include "app/name_clash.h"

extern "C" EMSCRIPTEN_KEEPALIVE int qmk_web_run() {
    return run_qmk();
}

// Instead of a run, where the page found several files of one DOS name in the folder: the
// refusal, in the words of the other builds.
extern "C" EMSCRIPTEN_KEEPALIVE int qmk_web_refuse_name_clash(const char* dos_name,
                                                              const char* names) {
    return refuse_name_clash(dos_name, names);
}
