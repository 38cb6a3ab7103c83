# The fuzz target over the key decoder and the line editor, built by clang with
# libFuzzer (and its own ASan and UBSan) in <build>/fuzz (tests/fuzz/CMakeLists.txt),
# and run for a bounded time from the corpus kept in tests/fuzz/corpus. Run only in
# the ordinary build: it sanitizes itself.
set(fuzz_probe ${CMAKE_BINARY_DIR}/fuzz-probe)
file(WRITE ${fuzz_probe}/probe.cpp
     "#include <cstddef>\n#include <cstdint>\nextern \"C\" int "
     "LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
add_other_build(input_fuzz DIR fuzz TOOLCHAIN ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/toolchain.cmake
    WHAT "the input fuzz target"
    NEEDS "clang with its libFuzzer (Debian: clang, libclang-rt-dev)"
    PROBE clang++ -fsanitize=fuzzer,address,undefined ${fuzz_probe}/probe.cpp
          -o ${fuzz_probe}/probe
    OPTIONS -DCMAKE_BUILD_TYPE=Debug)

if(SECTIII_INPUT_FUZZ_BUILDS)
    # New inputs the run finds go to a scratch directory, so the kept corpus only
    # changes when someone adds to it on purpose.
    add_test(NAME input_fuzz
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                     ${CMAKE_SOURCE_DIR}/tools/run-fuzz.sh ${CMAKE_BINARY_DIR}/fuzz/input_fuzz
                     ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus ${CMAKE_BINARY_DIR}/fuzz-scratch 20)
    set_tests_properties(input_fuzz PROPERTIES TIMEOUT 60)
endif()
