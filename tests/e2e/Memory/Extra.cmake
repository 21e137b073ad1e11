# The real program capturing a fixture window on the session's display.
add_dependencies(${target} Kivro kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")

# The program grabs desktop-wide keys and captures the active window: run these one at a time
# with every other test that uses the display's input (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)

# An AI app's view of what was captured: kivro-mcp's search_memory.
add_dependencies(${target} kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>")
