# The WebAssembly build of the tutorial: Debian's clang for wasm32, wasm-ld to link
# and binaryen's wasm-opt for Asyncify. Used by the `web` target of the main build.
#
# The emscripten triple is for one thing only: LLVM lowers __builtin_return_address
# (the error report's "at address") there, and nowhere else on wasm32. Nothing of
# emscripten itself is used: no C library, no JS glue.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-unknown-emscripten)
# Objects only: the link is wasm-ld's, with no C library to try against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(SECTIII_WEB ON)
