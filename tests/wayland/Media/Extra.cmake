# The quick tools in a Wayland session, with the stand-in for the desktop portal's screenshot service
# on the session's bus or without it.
target_compile_definitions(${target} PRIVATE
    KIVRO_SHORTCUTS_PORTAL="${CMAKE_SOURCE_DIR}/tests/tools/shortcuts-portal/shortcuts-portal.py")
# The notch's windows, made through XWayland as the program makes them, are looked at as the
# desktop's tools would, with the desktop rig's X11 driver.
target_compile_definitions(${target} PRIVATE KIVRO_TEST_X11_PLATFORM=1)
kivro_test_link_xtest(${target})
add_dependencies(${target} kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
