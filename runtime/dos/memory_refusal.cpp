// The refusal to run in too small a memory block, with the program's own message.
//
// Open Watcom's tiny-model start-up (cstart_t) puts the stack above bss and, when the
// block DOS gave the program is too small for code, data, bss and that stack, jumps to
// __fatal_runtime_error with its own message. That is the only fatal run-time error this
// program can meet (it has no heap, no stack checks and no floating point), so the routine
// is replaced here: SP goes back inside the block first (the start-up has already moved it
// to the top of the stack it wanted, which may lie beyond the block, and nothing may be
// pushed there), then "QMK.COM: not enough memory" goes to standard error and the program
// ends with status 1, having written nothing else.
#include <stdint.h>

namespace {

const char kNotEnoughMemory[] =
    "QMK.COM: not enough memory"
    "\r\n";
const uint16_t kNotEnoughMemoryLength = sizeof kNotEnoughMemory - 1;

}  // namespace

// Entered by a jump, with DS = CS = the program segment prefix, whose word at offset 2 is
// the segment just past the block.
extern "C" void __declspec(naked) __fatal_runtime_error() {
    _asm {
        mov     ax, word ptr ds:[2]
        mov     bx, cs
        sub     ax, bx
        mov     bx, 0FFFEh
        cmp     ax, 1000h
        jae     stack_set
        mov     cl, 4
        shl     ax, cl
        dec     ax
        dec     ax
        mov     bx, ax
    stack_set:
        mov     sp, bx
        mov     ah, 40h
        mov     bx, 2
        mov     cx, kNotEnoughMemoryLength
        mov     dx, offset kNotEnoughMemory
        int     21h
        mov     ax, 4C01h
        int     21h
    }
}
