# The real program on KDE's desktop: kwin_wayland with its shortcut service, KDE's portal on the bus.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
