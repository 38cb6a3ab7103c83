# The `dos` target of the main build: a second configuration of these sources for
# 16-bit real mode (toolchain.cmake) in <build>/real-mode, whose SECTIII.COM lands
# in <build>/dos. It needs g++ able to build for -m16 (Debian: g++-multilib, whose
# 32-bit headers the standard headers include) and binutils for i386.
set(SECTIII_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
include(${CMAKE_CURRENT_LIST_DIR}/flags.cmake)
list(JOIN SECTIII_DOS_TARGET_FLAGS " " dos_target)
list(JOIN SECTIII_DOS_FREESTANDING_FLAGS " " dos_freestanding)
list(JOIN SECTIII_DOS_LINK_FLAGS " " dos_link)
add_other_build(dos DIR real-mode TOOLCHAIN ${CMAKE_SOURCE_DIR}/platform/dos/toolchain.cmake
    WHAT "the DOS program"
    NEEDS "g++ for -m16 and binutils for i386 (Debian: g++-multilib)"
    PROBE sh -c "printf '#include <array>\\n#include <bit>\\n#include <cstdint>\\n#include <string_view>\\n' | g++ ${dos_target} ${dos_freestanding} -std=c++20 -x c++ -c - -o /dev/null && ld ${dos_link} -V"
    OPTIONS -DCMAKE_BUILD_TYPE= -DSECTIII_DOS_OUTPUT=${SECTIII_DOS_DIR})
