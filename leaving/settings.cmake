# The exit screen's text settings: the publisher's credit line and the three rows
# of the remittance address. Their widths are checked when the core compiles.
set(SECTIII_DEFAULT_CREDIT_LINE "A Brellomatic Software production")
set(SECTIII_DEFAULT_ADDRESS_1 "Brellomatic Software")
set(SECTIII_DEFAULT_ADDRESS_2 "1417 Larkspur Lane, Suite 9")
set(SECTIII_DEFAULT_ADDRESS_3 "Millbrook, OR 97999")
set(SECTIII_PUBLISHER_CREDIT_LINE "${SECTIII_DEFAULT_CREDIT_LINE}"
    CACHE STRING "Exit screen: credit line on row 4 from column 33 (at most 39 characters)")
set(SECTIII_REMITTANCE_ADDRESS_1 "${SECTIII_DEFAULT_ADDRESS_1}"
    CACHE STRING "Exit screen: remittance address, row 14 from column 40 (at most 32 characters)")
set(SECTIII_REMITTANCE_ADDRESS_2 "${SECTIII_DEFAULT_ADDRESS_2}"
    CACHE STRING "Exit screen: remittance address, row 15 from column 40 (at most 32 characters)")
set(SECTIII_REMITTANCE_ADDRESS_3 "${SECTIII_DEFAULT_ADDRESS_3}"
    CACHE STRING "Exit screen: remittance address, row 16 from column 40 (at most 32 characters)")
set(SECTIII_DEFAULT_TEXT_SETTINGS OFF)
if(SECTIII_PUBLISHER_CREDIT_LINE STREQUAL SECTIII_DEFAULT_CREDIT_LINE
   AND SECTIII_REMITTANCE_ADDRESS_1 STREQUAL SECTIII_DEFAULT_ADDRESS_1
   AND SECTIII_REMITTANCE_ADDRESS_2 STREQUAL SECTIII_DEFAULT_ADDRESS_2
   AND SECTIII_REMITTANCE_ADDRESS_3 STREQUAL SECTIII_DEFAULT_ADDRESS_3)
    set(SECTIII_DEFAULT_TEXT_SETTINGS ON)
endif()

# A setting as the inside of a C++ string literal.
function(sectiii_string_literal out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

sectiii_string_literal(SECTIII_CREDIT_LINE_LITERAL "${SECTIII_PUBLISHER_CREDIT_LINE}")
sectiii_string_literal(SECTIII_ADDRESS_1_LITERAL "${SECTIII_REMITTANCE_ADDRESS_1}")
sectiii_string_literal(SECTIII_ADDRESS_2_LITERAL "${SECTIII_REMITTANCE_ADDRESS_2}")
sectiii_string_literal(SECTIII_ADDRESS_3_LITERAL "${SECTIII_REMITTANCE_ADDRESS_3}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/text_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/leaving/text_settings.hpp @ONLY)
