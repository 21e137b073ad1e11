# The real program in a Wayland session, watched through XWayland with the desktop rig's X11 driver.
add_dependencies(${target} Kivro kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
kivro_test_link_xtest(${target})
