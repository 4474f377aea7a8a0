// The software-interrupt call of runtime/dos/interrupt.h, in Open Watcom's inline assembly.
//
// The registers are loaded from the CpuRegisters block, the interrupt is raised, and the
// registers and flags it leaves are stored back. The block's address stays on the stack
// across the call, since a BIOS may change any register (BP included, on some video BIOSes)
// and int 25h changes all of them but the segment registers.
#include "runtime/dos/interrupt.h"

// Offsets of the fields in CpuRegisters, as the assembly below addresses them.
//   ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16

void call_interrupt(uint8_t vector, CpuRegisters* registers) {
    const uint8_t number = vector;
    CpuRegisters* const block = registers;
    _asm {
        push    bp
        push    ds
        push    es
        mov     bx, block
        push    bx
        mov     ax, [bx+14]
        mov     es, ax
        mov     ax, [bx]
        mov     cx, [bx+4]
        mov     dx, [bx+6]
        mov     si, [bx+8]
        mov     di, [bx+10]
        push    word ptr [bx+12]
        mov     bx, [bx+2]
        cmp     number, 21h
        je      dos_call
        cmp     number, 10h
        je      video_call
        cmp     number, 16h
        je      keyboard_call
        cmp     number, 11h
        je      equipment_call
        cmp     number, 24h
        je      critical_error_call
        cmp     number, 25h
        je      absolute_read_call
        pop     ds
        jmp     called
    dos_call:
        pop     ds
        int     21h
        jmp     called
    video_call:
        pop     ds
        int     10h
        jmp     called
    keyboard_call:
        pop     ds
        int     16h
        jmp     called
    equipment_call:
        pop     ds
        int     11h
        jmp     called
    critical_error_call:
        pop     ds
        int     24h
        jmp     called
    absolute_read_call:
        pop     ds
        int     25h
        pop     si
    called:
        mov     bp, sp
        push    ds
        push    bx
        mov     ds, word ptr [bp+4]
        mov     bx, [bp]
        mov     [bx], ax
        pop     word ptr [bx+2]
        mov     [bx+4], cx
        mov     [bx+6], dx
        mov     [bx+8], si
        mov     [bx+10], di
        pop     word ptr [bx+12]
        mov     [bx+14], es
        pushf
        pop     word ptr [bx+16]
        pop     bx
        pop     es
        pop     ds
        pop     bp
    }
}

CpuRegisters registers_for(uint16_t ax) {
    const uint16_t segment = program_segment();
    const CpuRegisters registers = {ax, 0, 0, 0, 0, 0, segment, segment, 0};
    return registers;
}
