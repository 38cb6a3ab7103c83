# The `dos` target of the main build: a second configuration of these sources for
# 16-bit real mode (toolchain.cmake) in <build>/real-mode, whose SECTIII.COM lands
# in <build>/dos. It needs g++ able to build for -m16 (Debian: g++-multilib, whose
# 32-bit headers the standard headers include) and binutils for i386.
set(SECTIII_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(SECTIII_DOS_BUILDS OFF)
if(NOT SANITIZE)
    include(${CMAKE_CURRENT_LIST_DIR}/flags.cmake)
    list(JOIN SECTIII_DOS_TARGET_FLAGS " " dos_target)
    list(JOIN SECTIII_DOS_FREESTANDING_FLAGS " " dos_freestanding)
    list(JOIN SECTIII_DOS_LINK_FLAGS " " dos_link)
    execute_process(COMMAND sh -c "printf '#include <array>\\n#include <bit>\\n#include <cstdint>\\n#include <string_view>\\n' | g++ ${dos_target} ${dos_freestanding} -std=c++20 -x c++ -c - -o /dev/null && ld ${dos_link} -V"
                    RESULT_VARIABLE dos_status OUTPUT_QUIET ERROR_QUIET)
    if(dos_status EQUAL 0)
        set(SECTIII_DOS_BUILDS ON)
    endif()
endif()

if(SECTIII_DOS_BUILDS)
    add_cross_build(dos real-mode ${CMAKE_SOURCE_DIR}/platform/dos/toolchain.cmake
                    "The DOS program in ${SECTIII_DOS_DIR}"
                    -DCMAKE_BUILD_TYPE= -DSECTIII_DOS_OUTPUT=${SECTIII_DOS_DIR})
else()
    add_missing_build(dos "make dos needs g++ for -m16 and binutils for i386 (Debian: g++-multilib)")
    if(NOT SANITIZE)
        message(STATUS "g++ cannot build for -m16: no DOS program (make test installs g++-multilib)")
    endif()
endif()
