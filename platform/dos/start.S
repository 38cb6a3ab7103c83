# The start of the .COM and the three interrupt handlers the program installs.
#
# DOS starts a .COM at offset 100h with CS = DS = ES = SS = its PSP and the stack
# near the top of the memory it was given, or of the 64 KiB segment (which some
# DOSes do whatever they gave). The compiler's 16-bit code uses 386 instructions,
# so the processor is checked first, in code an 8086 can run.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16

    .section .text.start, "ax"
    .globl _start
_start:
    .arch i8086
    cld
    # The memory DOS gave ends at the segment in the PSP at offset 2. Where that is
    # short of the segment's end, the stack starts at its top, not past it, before
    # anything is pushed.
    movw    %cs:2, %ax
    movw    %cs, %bx
    subw    %bx, %ax
    cmpw    $0x1000, %ax
    jae     1f
    movb    $4, %cl
    shlw    %cl, %ax
    cmpw    %ax, %sp
    jbe     1f
    movw    %ax, %sp
1:  pushf
    # An 8086 or 8088 keeps flags bits 12 to 15 set whatever is written to them...
    pushf
    popw    %ax
    andw    $0x0FFF, %ax
    pushw   %ax
    popf
    pushf
    popw    %ax
    andw    $0xF000, %ax
    cmpw    $0xF000, %ax
    je      .Lnot386
    # ...and a 286 in real mode keeps them clear.
    movw    $0xF000, %ax
    pushw   %ax
    popf
    pushf
    popw    %ax
    testw   $0xF000, %ax
    jz      .Lnot386
    popf

    .arch i386
    # Code, data and the room for the deepest calls must lie below the stack.
    cmpw    $__stack_limit, %sp
    jb      .Lno_memory
    # The free stack is filled with a mark, so that a test can see how deep it went.
    movw    $__bss_end, %di
    movw    %sp, %cx
    subw    $16, %cx
    subw    %di, %cx
    movb    $0x5A, %al
    rep stosb
    jmp     runMain

    .arch i8086
.Lnot386:
    popf
    movw    $.Lnot386_text, %dx
    movb    $1, %al
    jmp     stopWithMessage
.Lno_memory:
    movw    $.Lno_memory_text, %dx
    movb    $8, %al
    jmp     stopWithMessage

# Writes the $-terminated text at DX and ends the program with exit code AL; DOS 1
# knows no exit code and ends the program through INT 20h. 8086 code.
    .globl stopWithMessage
stopWithMessage:
    pushw   %ax
    movb    $0x09, %ah
    int     $0x21
    movb    $0x30, %ah
    int     $0x21
    cmpb    $2, %al
    popw    %ax
    jb      1f
    movb    $0x4C, %ah
    int     $0x21
1:  int     $0x20

.Lnot386_text:
    .ascii  "Requires a 386 or later\r\n$"
.Lno_memory_text:
    .ascii  "Not enough memory\r\n$"

    .arch i386
    .text
# INT 1Bh: the BIOS calls it from the keyboard interrupt when Ctrl-Break is
# pressed. Noted for the console device, which reads it as the Break key; DOS
# never hears of it.
    .globl breakHandler
breakHandler:
    movb    $1, %cs:breakPressed
    iret

# INT 23h: DOS calls it when it finds Ctrl-C in its own input or output. Returning
# with IRET goes on with the program: DOS never ends it behind our back.
    .globl controlCHandler
controlCHandler:
    iret

# INT 24h: a critical error (a drive not ready, a disk fault). Answers with the
# action set by the start-up: fail the call (DOS 3.1 and later) or ignore the error,
# so that "Abort, Retry, Fail?" never appears over the screen.
    .globl criticalErrorHandler
criticalErrorHandler:
    movb    %cs:criticalErrorAction, %al
    iret

    .data
    .globl breakPressed, criticalErrorAction
breakPressed:
    .byte   0
criticalErrorAction:
    .byte   0

    .section .note.GNU-stack, "", @progbits
