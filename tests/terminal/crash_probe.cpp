// Opens the terminal session through the Linux build's own console code, shows a screen,
// reads one key and then overflows its stack: the crash the signal handlers must survive
// to put the terminal back.
#include <stdint.h>
#include <stdio.h>

#include "console/pc.h"

namespace {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kScreenBytes = 80 * 25 * 2;
constexpr uint8_t kGreyOnBlack = 0x07;
constexpr char kBanner[] = "crash probe";

// Recurses until the stack runs out (long before `depth` could wrap); every frame is handed
// to the next call and read after it, so that no compiler turns the recursion into a loop.
[[gnu::noinline]] uint8_t overflow_stack(volatile uint8_t* caller_frame, uint32_t depth) {
    volatile uint8_t frame[4096];
    frame[depth % sizeof frame] = uint8_t(depth);
    if (depth == UINT32_MAX) {
        return caller_frame[0];
    }
    return uint8_t(overflow_stack(frame, depth + 1) + frame[0]);
}

}  // namespace

int main() {
    if (const char* problem = pc_open_console()) {
        fprintf(stderr, "%s\n", problem);
        return 1;
    }
    uint8_t screen[kScreenBytes];
    for (uint16_t cell = 0; cell < kScreenBytes / 2; ++cell) {
        const char c = cell < sizeof kBanner - 1 ? kBanner[cell] : ' ';
        screen[2 * cell] = uint8_t(c);
        screen[2 * cell + 1] = kGreyOnBlack;
    }
    pc_copy_to_display(kColourSegment, screen, kScreenBytes);
    pc_read_key();
    volatile uint8_t first_frame[1] = {0};
    return overflow_stack(first_frame, 0);
}
