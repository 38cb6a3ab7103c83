/* A small-model .EXE whose code, data and stack share one segment from offset 0:
   the 32-byte header that DOS reads (no relocations; CS and SS are the load
   segment), then the image. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
__stack_size = 4096;
SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(__file_size % 512)                        /* bytes in the last page */
        SHORT((__file_size + 511) / 512)                /* pages */
        SHORT(0)                                        /* relocations */
        SHORT(2)                                        /* header paragraphs */
        SHORT((__stack_top - __image_end + 15) / 16)    /* least memory beyond the image */
        SHORT(0xFFFF)                                   /* most: all there is */
        SHORT(0)                                        /* SS */
        SHORT(__stack_top)                              /* SP */
        SHORT(0)                                        /* checksum */
        SHORT(_start)                                   /* IP */
        SHORT(0)                                        /* CS */
        SHORT(0x1C)                                     /* relocation table */
        SHORT(0)                                        /* overlay */
        LONG(0)
    }
    .image 0 : AT(32) {
        KEEP(*(.text.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    __stack_top = ALIGN(__bss_end, 16) + __stack_size;
    __file_size = 32 + __image_end;
    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) *(.init_array*) }
}
