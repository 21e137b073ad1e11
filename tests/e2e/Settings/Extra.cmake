# The welcome tour is driven in the real program with xdotool on the session's display.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
# Keys pressed on the shared display reach every client: one at a time with the other tests that
# press keys (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
