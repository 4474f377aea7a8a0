// The entry point of qmk.html, the browser build: the page calls it once for each run, in a
// fresh instance of the program, after it has found and read the target (web/files.js). The
// run's messages go to the page; the result is the exit status.
#include <emscripten/emscripten.h>

#include "app/flow.h"

extern "C" EMSCRIPTEN_KEEPALIVE int qmk_web_run() {
    return run_qmk();
}
