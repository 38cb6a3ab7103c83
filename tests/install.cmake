# `make install` puts the binary and the manual page in place, and the manual
# page renders without warnings.
add_test(NAME install_and_manual
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-install.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_SOURCE_DIR}/sectiii.1)
