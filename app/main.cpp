// The entry point: one run of the program flow.
#include "app/flow.h"

int main() {
    return run_qmk();
}
