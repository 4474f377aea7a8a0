# Start-up of a tiny-model DOS .COM built with gcc -m16.
#
# DOS loads the .COM at CS:0100 with CS=DS=ES=SS, in a memory block that begins at CS:0000
# (the PSP) and ends below the segment in the PSP's word at offset 2. SP is FFFEh however
# small that block is, so nothing may be pushed before SP lies inside the block. First, in
# 8086 instructions and before anything touches the stack: SP goes to the top of the block
# (or FFFEh when the block holds the whole segment), and when the block is smaller than
# code, data, bss and stack need, the program ends with a message and status 1, having
# written nothing but that message. Everything up to cpu_is_386 runs on any x86: on an
# 8086/8088 or 286 the program ends there with a message and status 1 instead of hanging on
# the 386 code that gcc emits. Then: bss cleared (DOS does not), static constructors, main,
# and exit through int 21h AH=4Ch with main's result as the status.
#
# Symbols from the linker script: __bss_start, __bss_end, __init_array_start,
# __init_array_end, __memory_paragraphs (the block size the program needs, in 16-byte
# paragraphs: everything up to the end of bss, the stack and the word at its top).

        .code16
        .arch i8086
        .section .startup, "ax"
        .globl _start
_start:
        # Paragraphs in the program's block: the top-of-memory segment minus our own.
        mov     2, %ax
        mov     %cs, %bx
        sub     %bx, %ax
        mov     $0xfffe, %bx
        cmp     $0x1000, %ax
        jae     block_holds_segment
        mov     %ax, %bx
        mov     $4, %cl
        shl     %cl, %bx
        dec     %bx
        dec     %bx
block_holds_segment:
        mov     %bx, %sp
        cmp     $__memory_paragraphs, %ax
        jb      out_of_memory
        cld
        # FLAGS bits 12-15: always set on an 8086/8088, always clear in real mode on a 286;
        # a 386 lets bits 12-14 be set.
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      cpu_too_old
        mov     %cx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        test    $0x7000, %ax
        jnz     cpu_is_386
cpu_too_old:
        mov     $cpu_message, %dx
        mov     $cpu_message_end - cpu_message, %cx
        jmp     fail

out_of_memory:
        mov     $memory_message, %dx
        mov     $memory_message_end - memory_message, %cx

# DX = message, CX = its length: written to standard error, then exit with status 1.
fail:
        mov     $0x4000, %ax
        mov     $2, %bx
        int     $0x21
        mov     $0x4c01, %ax
        int     $0x21

cpu_message:
        .ascii  "QMK.COM needs a 386 or later processor\r\n"
cpu_message_end:
memory_message:
        .ascii  "QMK.COM: not enough memory\r\n"
memory_message_end:

        .arch i386
cpu_is_386:
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cli
        mov     %cs, %ax
        mov     %ax, %ss
        # gcc -m16 addresses the stack through ESP: its upper half must be 0.
        movzwl  %sp, %esp
        sti
        xor     %ebp, %ebp

        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb

        # Entries are 32-bit near pointers; gcc's functions return with retl.
        mov     $__init_array_start, %si
init_loop:
        cmp     $__init_array_end, %si
        jae     init_done
        push    %si
        calll   *(%si)
        pop     %si
        add     $4, %si
        jmp     init_loop
init_done:
        calll   main
        mov     $0x4c, %ah
        int     $0x21

# The Ctrl+Break (int 23h) handler installed while the target is being replaced: returning
# with IRET tells DOS to carry on with the interrupted call instead of ending the program.
        .globl  dos_ignore_break
dos_ignore_break:
        iret

# The critical-error (int 24h) handler installed while the target is being replaced: AL=3
# tells DOS to fail the call that met the error (it returns DOS error 83), so a
# write-protected or missing disk never asks Abort, Retry, Fail?, whose Abort would end the
# program half-way. DI's low byte holds the error (0 write-protected, 2 drive not ready...);
# it is kept in dos_critical_error for the reason text. DS is DOS's here, CS ours.
        .globl  dos_fail_critical_error
dos_fail_critical_error:
        mov     %di, %cs:dos_critical_error
        mov     $3, %al
        iret

        .data
        .balign 2
        .globl  dos_critical_error
dos_critical_error:
        .word   0xffff

        .section .note.GNU-stack, "", @progbits
