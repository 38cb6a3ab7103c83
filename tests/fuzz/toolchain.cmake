# The fuzz target's build: clang, whose libFuzzer drives it. Used by the
# `input_fuzz` target of the main build (tests/fuzz.cmake).
set(CMAKE_CXX_COMPILER clang++)
set(SECTIII_FUZZ ON)
