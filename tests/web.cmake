# The web page in headless browsers: every screen script against the model, its
# text as screen readers get it, and nothing in the console, in Chromium and in
# Firefox; in Chromium also the pixels against pictures of the model and the page's
# own duties (fit, phones, keys, loading, strict hosts). In the ordinary build only
# (the sanitizers have nothing to look at in a browser); one browser of each serves
# all its cases, and the two run side by side.
if(SECTIII_WEB_BUILDS)
    set(SECTIII_WEB_PYTHON /usr/bin/python3
        CACHE FILEPATH "A python3 that can import websocket (Debian: python3-websocket)")
    foreach(browser chromium firefox)
        add_test(NAME web_page_${browser}
                 COMMAND ${SECTIII_WEB_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.py
                         --browser ${browser} --site ${SECTIII_WEB_SITE}
                         --dump-tool $<TARGET_FILE:screen_scripts_dump> --font ${SECTIII_WEB_FONT})
        set_tests_properties(web_page_${browser} PROPERTIES TIMEOUT 300)
    endforeach()
endif()
