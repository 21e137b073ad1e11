# Runs on the test rig's private desktop with the built app, and a session bus of its own that can
# start a slow screen saver service.
add_dependencies(bench_${name} Kivro)
target_compile_definitions(bench_${name} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
    KIVRO_SLOW_SCREENSAVER="${CMAKE_CURRENT_SOURCE_DIR}/slow-screensaver/slow-screensaver.py"
    KIVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_${name} PRIVATE Qt6::Core Qt6::Network)
