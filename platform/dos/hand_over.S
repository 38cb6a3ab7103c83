# The hand-over to another program: what stays in memory while it runs.
#
# DOS cannot replace a program by another; it runs the other as a child and returns
# here when it ends. So that the child gets as much memory as possible, everything
# of ours but this small part after the PSP is given back first; once given back it
# may be overwritten (DOS puts the child's environment there before it even knows
# whether the start succeeds), so nothing returns to the rest of the program: the
# child's exit code, or the ending prepared for each failure, ends the process here.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16
    .arch i386
    .section .text.resident, "ax"

# [[noreturn]] void handOver(void): runs handOverPath with handOverBlock.
    .globl handOver
handOver:
    cli
    movw    $residentStackTop, %sp
    sti
    movzwl  %sp, %esp
    movw    $__resident_paragraphs, %bx
    movb    $0x4A, %ah
    int     $0x21
    jc      .Lfailed
    movw    %sp, %cs:savedStack
    movw    $handOverPath, %dx
    movw    $handOverBlock, %bx
    movw    $0x4B00, %ax
    int     $0x21
    # DOS 2 returns with nothing but CS:IP intact.
    cli
    movw    %cs, %cx
    movw    %cx, %ss
    movw    %cs:savedStack, %sp
    sti
    movw    %cx, %ds
    movw    %cx, %es
    cld
    jc      .Lfailed
    movb    $0x4D, %ah
    int     $0x21
    movb    $0x4C, %ah
    int     $0x21

# AX: the DOS error. The endings stand in the order of platform::StartFailure.
.Lfailed:
    movw    $handOverEndings, %si
    cmpw    $8, %ax                 # not enough memory
    je      .Lend
    addw    $ENDING_SIZE, %si
    cmpw    $7, %ax                 # memory blocks damaged
    je      .Lend
    addw    $ENDING_SIZE, %si
    cmpw    $11, %ax                # bad format
    je      .Lend
    addw    $ENDING_SIZE, %si
    cmpw    $10, %ax                # bad environment
    je      .Lend
    addw    $ENDING_SIZE, %si
.Lend:
    movzbw  1(%si), %cx
    leaw    2(%si), %di
1:  jcxz    2f
    movb    (%di), %al
    calll   writeCharInAl
    incw    %di
    decw    %cx
    jmp     1b
2:  movb    (%si), %al
    movb    $0x4C, %ah
    int     $0x21

# void writeReportChar(int character): one character of a report to standard output,
# through DOS. On the console DOS writes it in the colours its cell already has:
# light grey on black, as the program leaves every blank of its black screens.
    .globl writeReportChar
writeReportChar:
    movb    4(%esp), %al
# The same with the character in AL; keeps every register but EAX.
writeCharInAl:
    pushl   %ebx
    pushl   %ecx
    pushl   %edx
    pushw   %ax                     # the character, written from the stack
    movw    %sp, %dx
    movw    $1, %bx
    movw    $1, %cx
    movb    $0x40, %ah
    int     $0x21
    popw    %ax
    popl    %edx
    popl    %ecx
    popl    %ebx
    retl

    .section .data.resident, "aw"
    .set    ENDING_SIZE, 64
    .globl  handOverPath, handOverBlock, handOverEndings
handOverPath:
    .fill   129, 1, 0
    .balign 2
# The EXEC parameter block: the environment (0: a copy of ours), the command tail
# and the two FCBs, all from our PSP; the segments are filled in at the start.
handOverBlock:
    .word   0
    .word   0x80, 0
    .word   0x5C, 0
    .word   0x6C, 0
# Five endings of { exit code, length, text }.
handOverEndings:
    .fill   5 * ENDING_SIZE, 1, 0
savedStack:
    .word   0
    .balign 2
    .fill   384, 1, 0
residentStackTop:

    .section .note.GNU-stack, "", @progbits
