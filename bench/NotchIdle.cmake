# Runs on the test rig's private desktop with the built app.
add_dependencies(bench_${name} Kivro)
target_compile_definitions(bench_${name} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                                  KIVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_${name} PRIVATE Qt6::Core)
