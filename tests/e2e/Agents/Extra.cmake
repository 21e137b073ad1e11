# The permission test runs the real program and presses its buttons through the accessibility bus;
# the AI-app link test runs the launcher it writes, which starts the kivro-mcp beside it.
add_dependencies(${target} Kivro kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
kivro_test_link_atspi(${target})

# The program's notch opens on the shared display: run these one at a time with the other tests
# that use the desktop (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
