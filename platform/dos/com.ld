/* The flat .COM image: one 64 KiB segment from the PSP (offset 0) up, the code
   from 100h, the stack at the top where DOS puts it. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* __stack_reserve: the deepest the program's calls go, measured from its call graph
   when it is built, with room for interrupt handlers on top (stack_reserve.ld). */
INCLUDE stack_reserve.ld

/* What must stay free above code, data and stack in the segment. */
__segment_spare = 4096;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        /* What stays in memory while the section-I program runs: from the PSP up to
           __resident_end. */
        KEEP(*(.text.resident))
        KEEP(*(.data.resident))
        . = ALIGN(16);
        __resident_end = .;
        *(.text .text.*)
    }
    .rodata : { __rodata_start = .; *(.rodata .rodata.*) }
    /* Static constructors are never run: the back end's objects are constinit. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor: make it constinit")
    .data : { __data_start = .; *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) }
}

__resident_paragraphs = __resident_end / 16;
__stack_limit = __bss_end + __stack_reserve;
ASSERT(__stack_limit + __segment_spare <= 0x10000,
       "code, data and stack no longer fit the 64 KiB segment with room to spare")
