# The reference program and the X connection that sees windows map; runs on the test rig's
# private desktop with the built app.
add_executable(bench-minimal-window ${CMAKE_CURRENT_SOURCE_DIR}/minimal-window/main.cpp)
target_link_libraries(bench-minimal-window PRIVATE Qt6::Widgets)
pkg_check_modules(KIVRO_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(bench_${name} PRIVATE PkgConfig::KIVRO_BENCH_XCB)
add_dependencies(bench_${name} Kivro bench-minimal-window)
target_compile_definitions(bench_${name} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                                  KIVRO_REFERENCE_BINARY="$<TARGET_FILE:bench-minimal-window>"
                                                  KIVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
