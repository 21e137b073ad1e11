# The program records the session's null sink while the test plays a phrase into it and holds the
# right Alt key through XTest: one at a time with every test that presses keys or plays sound.
add_dependencies(${target} Kivro kivro-a11y-fixture kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/Linux
                                             ${CMAKE_SOURCE_DIR}/tests/platform/Dictation)
kivro_test_link_xtest(${target})

kivro_test_resource_lock(${target} desktop-input desktop-sound)
# The fixture's focused field is awaited on the accessibility bus, where the program finds it.
kivro_test_link_atspi(${target})
