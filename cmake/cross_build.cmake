# The other platforms' builds (DOS, the web page) as targets of the main build: a
# second configuration of these sources with the platform's toolchain file.

# Target `name` configures and builds <build>/<dir> with `toolchain`, passing the
# exit screen's text settings, SECTIII_WERROR and the further -D options given. It
# is part of the default build when the tests, which use it, are built; otherwise
# it is built on asking (`make dos`, `make web`).
function(add_cross_build name dir toolchain comment)
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    set(in_all "")
    if(BUILD_TESTING)
        set(in_all ALL)
    endif()
    add_custom_target(${name} ${in_all}
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/${dir}
                --log-level=WARNING
                -DCMAKE_TOOLCHAIN_FILE=${toolchain}
                -DSECTIII_WERROR=${SECTIII_WERROR}
                "-DSECTIII_PUBLISHER_CREDIT_LINE=${SECTIII_PUBLISHER_CREDIT_LINE}"
                "-DSECTIII_REMITTANCE_ADDRESS_1=${SECTIII_REMITTANCE_ADDRESS_1}"
                "-DSECTIII_REMITTANCE_ADDRESS_2=${SECTIII_REMITTANCE_ADDRESS_2}"
                "-DSECTIII_REMITTANCE_ADDRESS_3=${SECTIII_REMITTANCE_ADDRESS_3}"
                ${ARGN}
        # A build of its own, not a sub-make of this one: no jobserver to inherit.
        COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/${dir} --parallel ${cores}
        COMMENT "${comment}"
        VERBATIM)
endfunction()

# Target `name` says what is missing for that build and fails.
function(add_missing_build name why)
    add_custom_target(${name}
        COMMAND ${CMAKE_COMMAND} -E echo "${why}"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endfunction()
