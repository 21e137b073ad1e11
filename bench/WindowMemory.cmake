# Runs on the test rig's private desktop with the built app, which it drives through XTest.
pkg_check_modules(KIVRO_BENCH_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
target_link_libraries(bench_${name} PRIVATE PkgConfig::KIVRO_BENCH_XTEST)
add_dependencies(bench_${name} Kivro)
target_compile_definitions(bench_${name} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                                  KIVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
