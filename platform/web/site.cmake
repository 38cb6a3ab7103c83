# The `web` target of the main build: a second configuration of these sources for
# wasm32 (toolchain.cmake) in <build>/wasm, whose static site lands in <build>/web.
set(SECTIII_WEB_SITE ${CMAKE_BINARY_DIR}/web)
set(SECTIII_WEB_FONT /usr/share/consolefonts/default8x16.psf.gz
    CACHE FILEPATH "The 8x16 PSF font the page draws with (Debian: console-data)")
find_program(SECTIII_CLANGXX clang++)
find_program(SECTIII_WASM_LD wasm-ld)
find_program(SECTIII_WASM_OPT wasm-opt)
set(SECTIII_WEB_BUILDS OFF)
if(SECTIII_CLANGXX AND SECTIII_WASM_LD AND SECTIII_WASM_OPT AND NOT SANITIZE)
    execute_process(COMMAND ${SECTIII_CLANGXX} --target=wasm32-unknown-emscripten -x c++ -c
                            /dev/null -o /dev/null
                    RESULT_VARIABLE wasm_target_status OUTPUT_QUIET ERROR_QUIET)
    if(wasm_target_status EQUAL 0)
        set(SECTIII_WEB_BUILDS ON)
    endif()
endif()

if(SECTIII_WEB_BUILDS)
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    # Built with everything when the tests, which use it, are; else on asking.
    set(in_all "")
    if(BUILD_TESTING)
        set(in_all ALL)
    endif()
    add_custom_target(web ${in_all}
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${CMAKE_BINARY_DIR}/wasm
                --log-level=WARNING
                -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/platform/web/toolchain.cmake
                -DCMAKE_BUILD_TYPE=MinSizeRel
                -DSECTIII_WEB_SITE=${SECTIII_WEB_SITE} -DSECTIII_WEB_FONT=${SECTIII_WEB_FONT}
                -DSECTIII_WERROR=${SECTIII_WERROR}
                "-DSECTIII_PUBLISHER_CREDIT_LINE=${SECTIII_PUBLISHER_CREDIT_LINE}"
                "-DSECTIII_REMITTANCE_ADDRESS_1=${SECTIII_REMITTANCE_ADDRESS_1}"
                "-DSECTIII_REMITTANCE_ADDRESS_2=${SECTIII_REMITTANCE_ADDRESS_2}"
                "-DSECTIII_REMITTANCE_ADDRESS_3=${SECTIII_REMITTANCE_ADDRESS_3}"
        # A build of its own, not a sub-make of this one: no jobserver to inherit.
        COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/wasm --parallel ${cores}
        COMMENT "The web page in ${SECTIII_WEB_SITE}"
        VERBATIM)
elseif(NOT SANITIZE)
    set(why "clang for wasm32, wasm-ld or wasm-opt not found")
    message(STATUS "${why}: no web page (make deps installs them)")
    add_custom_target(web
        COMMAND ${CMAKE_COMMAND} -E echo
                "${why}: install Debian's clang, lld and binaryen (make deps does)"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
