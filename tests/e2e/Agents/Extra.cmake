# The permission test runs the real program and presses its buttons through the accessibility bus.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
if(NOT TARGET PkgConfig::KIVRO_ATSPI)
    pkg_check_modules(KIVRO_ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::KIVRO_ATSPI)
