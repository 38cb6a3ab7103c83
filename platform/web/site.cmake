# The `web` target of the main build: a second configuration of these sources for
# wasm32 (toolchain.cmake) in <build>/wasm, whose static site lands in <build>/web.
set(SECTIII_WEB_SITE ${CMAKE_BINARY_DIR}/web)
set(SECTIII_WEB_FONT /usr/share/consolefonts/default8x16.psf.gz
    CACHE FILEPATH "The 8x16 PSF font the page draws with (Debian: console-data)")
add_other_build(web DIR wasm TOOLCHAIN ${CMAKE_SOURCE_DIR}/platform/web/toolchain.cmake
    WHAT "the web page"
    NEEDS "clang for wasm32, wasm-ld and wasm-opt (Debian: clang, lld, binaryen)"
    PROBE sh -c "command -v wasm-ld && command -v wasm-opt && clang++ --target=wasm32-unknown-emscripten -x c++ -c /dev/null -o /dev/null"
    OPTIONS -DCMAKE_BUILD_TYPE=MinSizeRel -DSECTIII_WEB_SITE=${SECTIII_WEB_SITE}
            -DSECTIII_WEB_FONT=${SECTIII_WEB_FONT})
