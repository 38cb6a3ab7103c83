# The runner's hooks into the program it runs, and its EXEC.
#
# A wait for a key is the program's idle call (INT 28h; or, when a multitasker is
# played, its release of the time slice, INT 2Fh AX=1680h), or a blocking BIOS
# read (INT 16h AH=00h or 10h) with no key in the buffer; a mere look for a key
# (AH=01h, 11h) is none. At a wait the hook switches to a stack of its own and
# calls onWait() (runner.cpp), which saves the screen and types the next key.
# The INT 21h hook plays a critical error on the first call of one chosen function,
# and a refused start of a program (EXEC) with a chosen error.
# The compiler defines i386 as a macro for this target; .arch needs the word.
#undef i386
    .code16
    .arch i386
    .text

    .globl  installHooks, removeHooks, execute

# void installHooks(void), void removeHooks(void)
installHooks:
    pushal
    pushw   %es
    movw    $0x3528, %ax
    int     $0x21
    movw    %bx, oldIdle
    movw    %es, oldIdle+2
    movw    $0x3516, %ax
    int     $0x21
    movw    %bx, oldKeyboard
    movw    %es, oldKeyboard+2
    movw    $0x3521, %ax
    int     $0x21
    movw    %bx, oldDos
    movw    %es, oldDos+2
    movw    $0x352F, %ax
    int     $0x21
    movw    %bx, oldMultiplex
    movw    %es, oldMultiplex+2
    popw    %es
    movw    $0x2528, %ax
    movw    $idleHook, %dx
    int     $0x21
    movw    $0x2516, %ax
    movw    $keyboardHook, %dx
    int     $0x21
    movw    $0x2521, %ax
    movw    $dosHook, %dx
    int     $0x21
    movw    $0x252F, %ax
    movw    $multiplexHook, %dx
    int     $0x21
    popal
    retl

removeHooks:
    pushal
    pushw   %ds
    movw    $0x2528, %ax
    ldsw    %cs:oldIdle, %dx
    int     $0x21
    movw    $0x2516, %ax
    ldsw    %cs:oldKeyboard, %dx
    int     $0x21
    movw    $0x2521, %ax
    ldsw    %cs:oldDos, %dx
    int     $0x21
    movw    $0x252F, %ax
    ldsw    %cs:oldMultiplex, %dx
    int     $0x21
    popw    %ds
    popal
    retl

# Calls onWait(AX) on the runner's own stack and segments; every register is kept.
atWait:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %ss, %cs:waitSs
    movw    %sp, %cs:waitSp
    movw    %cs, %ax
    cli
    movw    %ax, %ss
    movw    $hookStackTop, %sp
    sti
    movzwl  %sp, %esp
    movw    %ax, %ds
    movw    %ax, %es
    cld
    movzwl  %cs:waitKind, %eax
    pushl   %eax
    calll   onWait
    addl    $4, %esp
    cli
    movw    %cs:waitSs, %ss
    movw    %cs:waitSp, %sp
    sti
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    ret

idleHook:
    cmpb    $0, %cs:multitaskerPlayed
    jne     1f
    movw    $1, %cs:waitKind
    call    atWait
1:  ljmpw   *%cs:oldIdle

multiplexHook:
    cmpb    $0, %cs:multitaskerPlayed
    je      1f
    cmpw    $0x1680, %ax
    jne     1f
    movw    $2, %cs:waitKind
    call    atWait
    xorb    %al, %al                # the time slice was given up
    iret
1:  ljmpw   *%cs:oldMultiplex

keyboardHook:
    cmpb    $0x00, %ah
    je      1f
    cmpb    $0x10, %ah
    jne     2f
1:  pushw   %ds
    pushw   %ax
    movw    $0x40, %ax
    movw    %ax, %ds
    movw    0x1A, %ax               # the buffer's head and tail
    cmpw    0x1C, %ax
    popw    %ax
    popw    %ds
    jne     2f
    movw    $0, %cs:waitKind
    call    atWait
2:  ljmpw   *%cs:oldKeyboard

dosHook:
    cmpb    $0x4B, %ah
    jne     3f
    cmpw    $0, %cs:execFailure
    je      3f
    # The start refused: the carry set, the chosen error in AX.
    movw    %cs:execFailure, %ax
    pushw   %bp
    movw    %sp, %bp
    orw     $1, 6(%bp)
    popw    %bp
    iret
3:  cmpb    $0, %cs:criticalErrorDue
    je      1f
    cmpb    %cs:criticalErrorFunction, %ah
    je      2f
1:  ljmpw   *%cs:oldDos
2:  movb    $0, %cs:criticalErrorDue
    pushw   %ax
    pushw   %di
    pushw   %si
    pushw   %bp
    # A disk read on drive C: that found the drive not ready; fail, retry and
    # ignore allowed. BP:SI is the device's header.
    movw    $0x3802, %ax
    movw    $2, %di
    movw    %cs, %bp
    movw    $fakeDevice, %si
    int     $0x24
    movb    %al, %cs:criticalErrorAnswer
    popw    %bp
    popw    %si
    popw    %di
    cmpb    $3, %al
    popw    %ax
    jne     1b                      # ignored or retried: DOS does the call
    # Failed: the call returns with the carry set and error 83.
    pushw   %bp
    movw    %sp, %bp
    orw     $1, 6(%bp)
    popw    %bp
    movw    $83, %ax
    iret

# int32_t execute(const char* path, void* parameterBlock): INT 21h 4B00h. 0 when
# the program ran, else minus the DOS error. Keeps every register: DOS keeps only
# the 16-bit halves (and DOS 2 not even SS:SP).
execute:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movl    44(%esp), %edx
    movl    48(%esp), %ebx
    movw    %sp, %cs:execSp
    movw    $0x4B00, %ax
    int     $0x21
    cli
    movw    %cs, %cx
    movw    %cx, %ss
    movw    %cs:execSp, %sp
    sti
    movzwl  %sp, %esp
    jc      1f
    xorl    %eax, %eax
    jmp     2f
1:  movzwl  %ax, %eax
    negl    %eax
2:  movl    %eax, %cs:execResult
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    movl    %cs:execResult, %eax
    retl

    .data
    .globl  criticalErrorDue, criticalErrorFunction, criticalErrorAnswer
    .globl  execFailure, multitaskerPlayed
oldIdle:        .long 0
oldKeyboard:    .long 0
oldDos:         .long 0
oldMultiplex:   .long 0
waitSs:         .word 0
waitSp:         .word 0
waitKind:       .word 0
execSp:         .word 0
execResult:     .long 0
criticalErrorDue:       .byte 0
criticalErrorFunction:  .byte 0
criticalErrorAnswer:    .byte 0xFF
multitaskerPlayed:      .byte 0
    .balign 2
execFailure:            .word 0
    .balign 2
fakeDevice:     .long -1
                .word 0x0000            # a block device
                .word 0, 0
                .ascii "\1\0\0\0\0\0\0\0"
    .bss
    .balign 4
    .skip   1024
hookStackTop:

    .section .note.GNU-stack, "", @progbits
