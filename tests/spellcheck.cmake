# Spell check of the chapters' text, taken from the built page tables rather than
# from the sources, so that what is checked is what the screen shows.
add_executable(dump_chapter_text ${CMAKE_SOURCE_DIR}/tools/dump_chapter_text.cpp)
target_link_libraries(dump_chapter_text PRIVATE sectiii_core)

add_test(NAME chapter_spelling
         COMMAND ${CMAKE_SOURCE_DIR}/tools/spellcheck-chapters.sh
                 $<TARGET_FILE:dump_chapter_text> ${CMAKE_CURRENT_SOURCE_DIR}/dos-words.txt)
