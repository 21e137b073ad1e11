# These tests run the real program, drive the session's display with XTest and start a
# full-screen client.
add_dependencies(${target} Kivro kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
kivro_test_link_xtest(${target})
# The notch's controls are read as a screen reader reads them.
kivro_test_link_atspi(${target})

# The program grabs desktop-wide keys and these tests press keys on the shared display: run them
# one at a time with every other test that does (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
# The version the program reports.
target_compile_definitions(${target} PRIVATE KIVRO_TEST_VERSION="${PROJECT_VERSION}")
