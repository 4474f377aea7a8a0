#include "app/flow.h"

int main() {
    return run_qmk();
}
