# The DOS build of the tutorial: the host's g++ and binutils make 16-bit real-mode
# code for a 386 (g++ -m16), linked by ld into a flat .COM image. Nothing of DOS is
# needed to build it. Used by the `dos` target of the main build.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# Real mode knows no x87 unless a coprocessor is fitted: floating point is done in
# software (-msoft-float). A 4-byte stack alignment keeps the frames small.
set(SECTIII_DOS_FLAGS
    "-m16 -march=i386 -msoft-float -mpreferred-stack-boundary=2 -ffreestanding -fno-pic")
set(CMAKE_CXX_FLAGS_INIT "${SECTIII_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
# Objects only: the link is ld's, with no C library to try against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(SECTIII_DOS ON)
