// qmk without a terminal, for the write-safety tests: the real flow and the POSIX runtime
// in the current directory, with the fake PC typing Alt+X (a new hot key) and then F10.
// The exit status is qmk's; its messages go to standard error.
#include "app/flow.h"
#include "tests/fake_pc.h"

namespace {

constexpr uint16_t kScanX = 45;
constexpr uint8_t kAlt = 0x08;
constexpr uint16_t kF10 = 68;

}  // namespace

int main() {
    fake_pc::reset();
    fake_pc::press(kScanX, kAlt);
    fake_pc::press(kF10);
    return run_qmk();
}
