# The real program, on the session's display with a session bus of the test's own.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")

# The program grabs desktop-wide keys: run these one at a time with every other test that does
# (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
