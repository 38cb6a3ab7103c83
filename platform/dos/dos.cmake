# The `dos` target of the main build: a second configuration of these sources for
# 16-bit real mode (toolchain.cmake) in <build>/real-mode, whose SECTIII.COM lands
# in <build>/dos. It needs g++ able to build for -m16 (Debian: g++-multilib, whose
# 32-bit headers the standard headers include) and binutils for i386.
set(SECTIII_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(SECTIII_DOS_BUILDS OFF)
if(NOT SANITIZE)
    execute_process(COMMAND sh -c "printf '#include <array>\\n#include <bit>\\n#include <cstdint>\\n#include <string_view>\\n' | g++ -m16 -march=i386 -std=c++20 -ffreestanding -x c++ -c - -o /dev/null && ld -m elf_i386 -V"
                    RESULT_VARIABLE dos_status OUTPUT_QUIET ERROR_QUIET)
    if(dos_status EQUAL 0)
        set(SECTIII_DOS_BUILDS ON)
    endif()
endif()

if(SECTIII_DOS_BUILDS)
    include(ProcessorCount)
    ProcessorCount(dos_jobs)
    if(dos_jobs EQUAL 0)
        set(dos_jobs 2)
    endif()
    add_custom_target(dos ALL
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/real-mode
                --log-level=WARNING
                -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/platform/dos/toolchain.cmake
                -DCMAKE_BUILD_TYPE=
                -DSECTIII_WERROR=${SECTIII_WERROR}
                -DSECTIII_DOS_OUTPUT=${SECTIII_DOS_DIR}
                "-DSECTIII_PUBLISHER_CREDIT_LINE=${SECTIII_PUBLISHER_CREDIT_LINE}"
                "-DSECTIII_REMITTANCE_ADDRESS_1=${SECTIII_REMITTANCE_ADDRESS_1}"
                "-DSECTIII_REMITTANCE_ADDRESS_2=${SECTIII_REMITTANCE_ADDRESS_2}"
                "-DSECTIII_REMITTANCE_ADDRESS_3=${SECTIII_REMITTANCE_ADDRESS_3}"
        # A build of its own, with its own jobs: the main build's make cannot share
        # its job slots with it.
        COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/real-mode --parallel ${dos_jobs}
        COMMENT "The DOS program in ${SECTIII_DOS_DIR}"
        VERBATIM)
else()
    add_custom_target(dos
        COMMAND ${CMAKE_COMMAND} -E echo
                "make dos needs g++ for -m16 and binutils for i386 (Debian: g++-multilib)"
        COMMAND false
        VERBATIM)
    if(NOT SANITIZE)
        message(STATUS "g++ cannot build for -m16: no DOS program (make test installs g++-multilib)")
    endif()
endif()
