# The DOS build of the tutorial: the host's g++ and binutils make 16-bit real-mode
# code for a 386 (g++ -m16), linked by ld into a flat .COM image. Nothing of DOS is
# needed to build it. Used by the `dos` target of the main build.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# The target's flags from the first, for the compiler's own checks too; the rest
# are the targets' (flags.txt).
include(${CMAKE_CURRENT_LIST_DIR}/flags.cmake)
list(JOIN SECTIII_DOS_TARGET_FLAGS " " target_flags)
set(CMAKE_CXX_FLAGS_INIT "${target_flags}")
set(CMAKE_ASM_FLAGS_INIT "${target_flags}")
# Objects only: the link is ld's, with no C library to try against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(SECTIII_DOS ON)
