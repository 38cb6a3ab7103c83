# Builds of these sources with another toolchain, as targets of the main build: the
# DOS program, the web page, the fuzz target (clang with libFuzzer). Each is a second
# configuration of this source tree in a directory of the build, so that its own
# build tracks what each of its objects depends on.
#
# add_other_build(<name> DIR <dir> TOOLCHAIN <file> WHAT <text> NEEDS <text>
#                 PROBE <command>... [OPTIONS <-Dvar=value>...])
#
# Target <name> configures <build>/<dir> with the toolchain file, passing the exit
# screen's text settings, SECTIII_WERROR and OPTIONS, and builds it. It is part of the
# default build when the tests, which use it, are built; otherwise it is built on
# asking (`make dos`, `make web`). PROBE is a command that succeeds where the
# toolchain can make the build (asked again at each configure until it does). Where it
# fails, and in the sanitizer build, which leaves these builds to the ordinary one,
# the target says why and fails. SECTIII_<NAME>_BUILDS is set in the caller's scope:
# ON where the target builds.
function(add_other_build name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;TOOLCHAIN;WHAT;NEEDS" "PROBE;OPTIONS")
    string(TOUPPER "${name}" upper)
    set(builds OFF)
    if(SANITIZE)
        set(why "The sanitizer build does not make ${arg_WHAT}; the ordinary build does (its target ${name}).")
    else()
        if(NOT SECTIII_${upper}_PROBE_PASSED)
            execute_process(COMMAND ${arg_PROBE} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
            if(status EQUAL 0)
                set(SECTIII_${upper}_PROBE_PASSED ON CACHE INTERNAL "")
            endif()
        endif()
        if(SECTIII_${upper}_PROBE_PASSED)
            set(builds ON)
        else()
            set(why "Left out of the build: ${arg_WHAT}, which needs ${arg_NEEDS} (make deps installs them).")
            message(STATUS "${why}")
        endif()
    endif()

    if(builds)
        cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
        set(in_all "")
        if(BUILD_TESTING)
            set(in_all ALL)
        endif()
        add_custom_target(${name} ${in_all}
            # The text settings mean nothing to some of these builds: no warning of it.
            COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/${arg_DIR}
                    --log-level=WARNING --no-warn-unused-cli
                    -DCMAKE_TOOLCHAIN_FILE=${arg_TOOLCHAIN}
                    -DSECTIII_WERROR=${SECTIII_WERROR}
                    "-DSECTIII_PUBLISHER_CREDIT_LINE=${SECTIII_PUBLISHER_CREDIT_LINE}"
                    "-DSECTIII_REMITTANCE_ADDRESS_1=${SECTIII_REMITTANCE_ADDRESS_1}"
                    "-DSECTIII_REMITTANCE_ADDRESS_2=${SECTIII_REMITTANCE_ADDRESS_2}"
                    "-DSECTIII_REMITTANCE_ADDRESS_3=${SECTIII_REMITTANCE_ADDRESS_3}"
                    ${arg_OPTIONS}
            # A build of its own, not a sub-make of this one: no jobserver to inherit.
            COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                    ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/${arg_DIR} --parallel ${cores}
            COMMENT "Building ${arg_WHAT} in ${CMAKE_BINARY_DIR}/${arg_DIR}"
            VERBATIM)
    else()
        add_custom_target(${name}
            COMMAND ${CMAKE_COMMAND} -E echo "${why}"
            COMMAND ${CMAKE_COMMAND} -E false
            VERBATIM)
    endif()
    set(SECTIII_${upper}_BUILDS ${builds} PARENT_SCOPE)
endfunction()
