# The fuzz target over the key decoder and the line editor, built with clang's
# libFuzzer (and its own ASan and UBSan) and run for a bounded time from the corpus
# kept in tests/fuzz/corpus. Run only in the ordinary build: it sanitizes itself.
if(NOT SANITIZE)
    find_program(CLANGXX NAMES clang++ clang++-14)
    # libFuzzer comes with clang's runtime libraries, which may be missing; asked
    # again at each configure until it is there (make test installs it).
    if(CLANGXX AND NOT SECTIII_LIBFUZZER_WORKS)
        file(WRITE ${CMAKE_BINARY_DIR}/fuzz-probe/probe.cpp
             "#include <cstddef>\n#include <cstdint>\nextern \"C\" int "
             "LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
        execute_process(COMMAND ${CLANGXX} -fsanitize=fuzzer,address,undefined
                                ${CMAKE_BINARY_DIR}/fuzz-probe/probe.cpp
                                -o ${CMAKE_BINARY_DIR}/fuzz-probe/probe
                        RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
        if(probe EQUAL 0)
            set(SECTIII_LIBFUZZER_WORKS ON CACHE INTERNAL "")
        else()
            message(WARNING "clang's libFuzzer is not usable: the fuzz run is left out")
        endif()
    endif()
    if(CLANGXX AND SECTIII_LIBFUZZER_WORKS)
        set(FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/input_fuzz.cpp
                         ${CMAKE_SOURCE_DIR}/console/screen.cpp
                         ${CMAKE_SOURCE_DIR}/console/line_editor.cpp
                         ${CMAKE_SOURCE_DIR}/platform/posix/key_decoder.cpp)
        # Not beside the target of the same name, which make would take for itself.
        set(FUZZ_BINARY ${CMAKE_BINARY_DIR}/fuzz/input_fuzz)
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        add_custom_command(
            OUTPUT ${FUZZ_BINARY}
            COMMAND ${CLANGXX} -std=c++20 -O1 -g -Wall -Wextra ${SECTIII_WERROR_FLAG}
                    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                    -I${CMAKE_SOURCE_DIR} ${FUZZ_SOURCES} -o ${FUZZ_BINARY}
            DEPENDS ${FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/input_driver.hpp
                    ${CMAKE_SOURCE_DIR}/console/line_editor.hpp
                    ${CMAKE_SOURCE_DIR}/console/screen.hpp
                    ${CMAKE_SOURCE_DIR}/platform/posix/key_decoder.hpp
            COMMENT "Building the input fuzz target with libFuzzer")
        add_custom_target(input_fuzz ALL DEPENDS ${FUZZ_BINARY})
        # New inputs the run finds go to a scratch directory, so the kept corpus
        # only changes when someone adds to it on purpose.
        add_test(NAME input_fuzz
                 COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                         ${CMAKE_SOURCE_DIR}/tools/run-fuzz.sh ${FUZZ_BINARY}
                         ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus ${CMAKE_BINARY_DIR}/fuzz-scratch 20)
        set_tests_properties(input_fuzz PROPERTIES TIMEOUT 60)
    endif()
endif()
