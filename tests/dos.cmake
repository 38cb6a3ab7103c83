# The DOS program in DOSBox (tests/dos/): every key script's screens against the
# model, and what only DOS has (the version check, the hand-over's memory and tail,
# the state put back). Registered in the ordinary build only: the sanitizers do not
# reach into DOSBox, and the DOS program is built there alone (platform/dos/dos.cmake).
# The single-precision helpers of the DOS program are checked on the host.
target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/dos/soft_float.cpp)

if(SECTIII_DOS_BUILDS)
    set(dos_programs ${CMAKE_BINARY_DIR}/real-mode/test-programs)
    add_custom_target(dos_test_programs ALL
        COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/real-mode --target dos_test_programs
        COMMENT "The DOS programs of the tests"
        VERBATIM)
    add_dependencies(dos_test_programs dos)

    # The link's check of the 64 KiB segment: a one-byte program (its resident part
    # rounded to 110h) and data, the stack reserve and 4 KiB to spare fill it to the
    # byte; one byte more does not link.
    foreach(fit "fits:57072" "too_big:57073")
        string(REPLACE ":" ";" fit "${fit}")
        list(GET fit 0 name)
        list(GET fit 1 bytes)
        add_test(NAME dos_segment_check_${name}
                 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/segment-check.sh
                         ${CMAKE_SOURCE_DIR}/platform/dos/com.ld ${bytes} 4096)
    endforeach()
    set_tests_properties(dos_segment_check_too_big PROPERTIES
        PASS_REGULAR_EXPRESSION "no longer fit the 64 KiB segment with room to spare")

    add_executable(dos_tests dos/dosbox_run.cpp dos/dos_scripts_test.cpp dos/dos_system_test.cpp
                             dos/dos_display_test.cpp)
    target_include_directories(dos_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(dos_tests PRIVATE screen_scripts GTest::gtest_main)
    target_compile_definitions(dos_tests PRIVATE
        SECTIII_COM="${SECTIII_DOS_DIR}/SECTIII.COM"
        SECTIII_DOS_LAYOUT="${SECTIII_DOS_DIR}/layout.txt"
        DOS_RUNNER="${dos_programs}/RUN.COM"
        DOS_TOLVARE="${dos_programs}/TOLVARE.EXE"
        DOS_TOLVARE_IMAGE="${dos_programs}/TOLVARE.COM")
    add_dependencies(dos_tests dos_test_programs)
    # Each case starts DOSBox once (about a second); CTest runs them side by side.
    gtest_discover_tests(dos_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endif()
