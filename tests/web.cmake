# The web page in headless Chromium: every screen script against the model, the
# menu's pixels against a picture of the model, and the page's own duties. In the
# ordinary build only (the sanitizers have nothing to look at in a browser); one
# Chromium serves every case.
if(SECTIII_WEB_BUILDS)
    set(SECTIII_WEB_PYTHON /usr/bin/python3
        CACHE FILEPATH "A python3 that can import websocket (Debian: python3-websocket)")
    add_test(NAME web_page
             COMMAND ${SECTIII_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.py
                     --site ${SECTIII_WEB_SITE} --dump-tool $<TARGET_FILE:screen_scripts_dump>
                     --font ${SECTIII_WEB_FONT})
    set_tests_properties(web_page PROPERTIES TIMEOUT 300)
endif()
