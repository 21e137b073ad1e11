# The real program in a Wayland session, with the stand-in for the desktop portal's shortcut service
# on the session's bus.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
    KIVRO_SHORTCUTS_PORTAL="${CMAKE_SOURCE_DIR}/tests/tools/shortcuts-portal/shortcuts-portal.py")
