/* Tiny-model DOS .COM: one 64 KB segment, loaded at offset 100h.
 *
 * Layout: start-up code first (DOS jumps to 100h), then code, read-only data, the static
 * constructor table, data; bss follows, not stored in the file and cleared by start.S; the
 * stack grows down from the top of the program's memory block, at most the top of the
 * segment. __stack_size (bytes) comes from the build with --defsym. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        KEEP(*(.ctors .ctors.*))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
    }
}

/* The memory block the program needs, in 16-byte paragraphs from the PSP: code, data, bss,
 * the stack and the 2-byte word at its top. start.S refuses to run in a smaller block. */
__memory_paragraphs = (__bss_end + __stack_size + 2 + 15) >> 4;

ASSERT(__bss_end + __stack_size + 2 <= 0x10000,
       "QMK.COM does not fit: code, data, bss and stack exceed the 64 KB segment")
