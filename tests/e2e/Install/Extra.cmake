# The build installed into a folder of the test's own, with every program and module the app runs.
add_dependencies(${target} Kivro kivro-app kivro-mcp kivro-nowplaying)
target_compile_definitions(${target} PRIVATE KIVRO_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                             KIVRO_CMAKE_COMMAND="${CMAKE_COMMAND}")
# The installed app grabs desktop-wide keys as the built one does.
kivro_test_resource_lock(${target} desktop-input)
