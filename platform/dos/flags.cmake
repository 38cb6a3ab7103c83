# The DOS build's flags (flags.txt) as lists: SECTIII_DOS_TARGET_FLAGS,
# SECTIII_DOS_FREESTANDING_FLAGS, SECTIII_DOS_CODE_FLAGS and SECTIII_DOS_LINK_FLAGS.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/flags.txt sectiii_dos_flag_sets REGEX "^[a-z]+:")
foreach(line IN LISTS sectiii_dos_flag_sets)
    string(REGEX MATCH "^([a-z]+): *(.*)$" matched "${line}")
    string(TOUPPER "${CMAKE_MATCH_1}" set_name)
    separate_arguments(SECTIII_DOS_${set_name}_FLAGS UNIX_COMMAND "${CMAKE_MATCH_2}")
endforeach()
