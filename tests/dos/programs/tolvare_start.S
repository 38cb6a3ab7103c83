# The start of TOLVARE, as an .EXE or as a memory image (a .COM): DOS has set CS:IP
# and SS:SP, from the header or as for a .COM; DS and ES hold the PSP. The C++ code
# wants them all on the one segment of the image.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16
    .arch i386
    .section .text.start, "ax"
    .globl _start
_start:
    movw    %ds, %cs:pspSegment
    movw    %cs, %ax
    movw    %ax, %ds
    movw    %ax, %es
    jmp     runMain

    .data
    .globl  pspSegment
pspSegment: .word 0

    .section .note.GNU-stack, "", @progbits
