# What every DOS program of ours does once its segments and stack are set: the
# uninitialised data cleared (DOS does not), main() called, and the process ended
# with main's result as the exit code. Entered with a jump.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16
    .arch i386
    .text
    .globl runMain
runMain:
    cld
    movzwl  %sp, %esp
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    xorl    %ebp, %ebp
    calll   main
    movb    $0x4C, %ah
    int     $0x21

    .section .note.GNU-stack, "", @progbits
