# The pictures in docs/ are what the screen model draws: regenerating them from the
# model changes nothing.
add_test(NAME pictures_up_to_date
         COMMAND ${CMAKE_COMMAND} -DRENDER=$<TARGET_FILE:render_screens>
                 -DDOCS=${CMAKE_SOURCE_DIR}/docs -DSCRATCH=${CMAKE_BINARY_DIR}/pictures-check
                 -P ${CMAKE_SOURCE_DIR}/tools/pictures/compare.cmake)
