# These tests drive the session's display with XTest, and one starts a full-screen client.
kivro_test_link_xtest(${target})
add_dependencies(${target} kivro-fullscreen-window kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")

# Keys pressed and pointer moves on the shared display reach every client: tests that make them
# run one at a time (ctest's resource lock "desktop-input"), after their names are known.
kivro_test_resource_lock(${target} desktop-input)

# The stand-in for the desktop portal's shortcut service.
target_compile_definitions(${target} PRIVATE
    KIVRO_SHORTCUTS_PORTAL="${CMAKE_SOURCE_DIR}/tests/tools/shortcuts-portal/shortcuts-portal.py")
# The accessibility backend's code itself (kivro-accessibility.so's), for its role names.
target_link_libraries(${target} PRIVATE kivro-accessibility-code)

# A program that offers chosen bytes on the clipboard, as another app does.
add_dependencies(${target} clip-offer)
target_compile_definitions(${target} PRIVATE CLIP_OFFER_PROGRAM="$<TARGET_FILE:clip-offer>")
# A GTK 4 window, whose toolkit tells the window in front in its own way.
add_dependencies(${target} kivro-gtk4-fields)
target_compile_definitions(${target} PRIVATE KIVRO_GTK4_FIELDS="$<TARGET_FILE:kivro-gtk4-fields>")
