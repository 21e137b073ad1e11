# The whole app's notch chat against the stand-in service: the install key lives in a keyring
# daemon of the test's own, the pointer and keys go through XTest, the notch is read back on the
# accessibility bus.
add_dependencies(${target} Kivro)
target_link_libraries(${target} PRIVATE fake_ai_server)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
kivro_test_resource_lock(${target} desktop-input secret-service)
# The test reads the notch as a screen reader does, through libatspi itself.
kivro_test_link_atspi(${target})
