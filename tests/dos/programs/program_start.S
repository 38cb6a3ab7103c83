# The start of the test programs' .COM (the runner): the stack moved down from
# the top of the segment to just above the data, so that the program can give back
# all the memory above it before it runs another, and keep its stack.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16
    .arch i386
    .section .text.start, "ax"
    .globl _start
_start:
    cli
    movw    $__stack_limit, %sp
    sti
    jmp     runMain

    .section .note.GNU-stack, "", @progbits
