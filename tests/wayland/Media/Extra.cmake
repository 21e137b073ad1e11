# The quick tools in a Wayland session, with the stand-in for the desktop portal's screenshot service
# on the session's bus or without it.
target_compile_definitions(${target} PRIVATE
    KIVRO_SHORTCUTS_PORTAL="${CMAKE_SOURCE_DIR}/tests/tools/shortcuts-portal/shortcuts-portal.py")
