# The real program in a Wayland session, with the stand-in for the desktop portal's shortcut service
# on the session's bus.
# A shortcut's write lands in a native Wayland fixture's field, answered by the stand-in AI service
# with the install key in a keyring of the test's own.
add_dependencies(${target} Kivro kivro-a11y-fixture)
target_link_libraries(${target} PRIVATE fake_ai_server)
kivro_test_resource_lock(${target} secret-service)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
    KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>"
    KIVRO_SHORTCUTS_PORTAL="${CMAKE_SOURCE_DIR}/tests/tools/shortcuts-portal/shortcuts-portal.py")
