# The welcome tour and the Settings window are driven in the real program with xdotool and XTest on
# the session's display, beside a fixture app of another program.
add_dependencies(${target} Kivro kivro-a11y-fixture kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/Linux)
kivro_test_link_xtest(${target})
# Keys pressed on the shared display reach every client: one at a time with the other tests that
# press keys (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
# The Settings window's switches are flipped as a screen reader flips them.
kivro_test_link_atspi(${target})
