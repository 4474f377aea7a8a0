// The console session around the editor: taken over and given back through the PC seam.
#include "console/session.h"

#include "console/pc.h"

const char* open_console() {
    return pc_open_console();
}

void close_console() {
    pc_close_console();
}
