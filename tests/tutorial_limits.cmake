# The pager's page limits are checked while compiling: each case of
# tutorial_limits.cpp breaks one limit and must fail to build with the error that
# names it, while case 0, a page within every limit, must build.
set(TUTORIAL_LIMIT_CASES
    "0"
    "1:pageLineLongerThan78Characters"
    "2:pageLineMustBeginWithABlank"
    "3:pageHasMoreThan21Lines"
    "4:pageFirstLineMustBeEmpty"
    "5:onlyTheLastPageReturnsToTheMenu"
    "6:onlyTheLastPageReturnsToTheMenu")
foreach(limit_case ${TUTORIAL_LIMIT_CASES})
    string(REPLACE ":" ";" limit_case "${limit_case}")
    list(GET limit_case 0 number)
    list(LENGTH limit_case fields)
    set(name tutorial_limits_case_${number})
    add_test(NAME ${name}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra ${SECTIII_WERROR_FLAG}
                     -I${CMAKE_SOURCE_DIR} -DLIMIT_CASE=${number}
                     ${CMAKE_CURRENT_SOURCE_DIR}/tutorial_limits.cpp)
    if(fields EQUAL 2)
        list(GET limit_case 1 diagnostic)
        # Fails to build, and for the reason the case is about.
        set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${diagnostic}")
    endif()
endforeach()
