# The pictures in docs/ are what the screen model draws: regenerating them from the
# model changes nothing.
# The kept pictures show the default exit-screen texts; a build with texts of its
# own draws others, so the check is for default builds only.
if(SECTIII_DEFAULT_TEXT_SETTINGS)
    add_test(NAME pictures_up_to_date
             COMMAND ${CMAKE_COMMAND} -DRENDER=$<TARGET_FILE:render_screens>
                     -DDOCS=${CMAKE_SOURCE_DIR}/docs -DSCRATCH=${CMAKE_BINARY_DIR}/pictures-check
                     -P ${CMAKE_SOURCE_DIR}/tools/pictures/compare.cmake)
endif()
