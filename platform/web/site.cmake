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
    add_cross_build(web wasm ${CMAKE_SOURCE_DIR}/platform/web/toolchain.cmake
                    "The web page in ${SECTIII_WEB_SITE}"
                    -DCMAKE_BUILD_TYPE=MinSizeRel -DSECTIII_WEB_SITE=${SECTIII_WEB_SITE}
                    -DSECTIII_WEB_FONT=${SECTIII_WEB_FONT})
elseif(NOT SANITIZE)
    set(why "clang for wasm32, wasm-ld or wasm-opt not found")
    message(STATUS "${why}: no web page (make deps installs them)")
    add_missing_build(web "${why}: install Debian's clang, lld and binaryen (make deps does)")
endif()
