# The whole app writes into the fixture's fields: the stand-in service runs in the test, the
# install key lives in a keyring daemon of the test's own, keys are pressed with XTest.
add_dependencies(${target} Kivro kivro-a11y-fixture kivro-fullscreen-window)
target_link_libraries(${target} PRIVATE fake_ai_server)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")
kivro_test_link_xtest(${target})
kivro_test_resource_lock(${target} desktop-input secret-service)
# The fixture's focused field is awaited on the accessibility bus, where the program finds it.
kivro_test_link_atspi(${target})
