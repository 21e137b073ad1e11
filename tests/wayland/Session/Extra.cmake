# The real program in a Wayland session, watched through XWayland with the desktop rig's X11 driver;
# a native Wayland window copies text as a user would.
# A native Wayland fixture window is captured into memory and searched through kivro-mcp.
add_dependencies(${target} Kivro kivro-fullscreen-window clip-offer kivro-a11y-fixture kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>"
                                             KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>"
                                             CLIP_OFFER_PROGRAM="$<TARGET_FILE:clip-offer>")
kivro_test_link_xtest(${target})
# A maximized native GTK 4 window of buttons lies under the notch.
add_dependencies(${target} gtk4-grid)
target_compile_definitions(${target} PRIVATE GTK4_GRID_PROGRAM="$<TARGET_FILE:gtk4-grid>")
# A native GTK 4 window, whose toolkit tells the window in front in its own way.
add_dependencies(${target} kivro-gtk4-fields)
target_compile_definitions(${target} PRIVATE KIVRO_GTK4_FIELDS="$<TARGET_FILE:kivro-gtk4-fields>")
# The notch's cases that XWayland's own ways decide also run on GNOME Shell itself, each in a rig of
# its own as gtest_discover_tests gives the others. Its output names the one case that passed: a
# case renamed here or there fails instead of running nothing.
foreach(case ClicksAroundThePillReachTheMaximizedNativeWindowBelow HoveringThePillOpensTheNotch
             ANotchShownWhereXWaylandLastSawThePointerStaysThePill
             ANotchOpenedByAClickClosesOnAClickIntoANativeWindowAndOnEscape)
    add_test(NAME gnome.${area}.NotchInWayland.${case}
             COMMAND ${CMAKE_SOURCE_DIR}/tools/test-session.sh --gnome $<TARGET_FILE:${target}>
                     --gtest_filter=NotchInWayland.${case})
    set_tests_properties(gnome.${area}.NotchInWayland.${case} PROPERTIES
                         PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
endforeach()
# The keyboard given back after the notch closes, on GNOME Shell too.
add_test(NAME gnome.${area}.KeyboardAfterTheNotch.TheKeyboardIsBackInTheNativeAppOnceTheNotchCloses
         COMMAND ${CMAKE_SOURCE_DIR}/tools/test-session.sh --gnome $<TARGET_FILE:${target}>
                 --gtest_filter=KeyboardAfterTheNotch.TheKeyboardIsBackInTheNativeAppOnceTheNotchCloses)
set_tests_properties(gnome.${area}.KeyboardAfterTheNotch.TheKeyboardIsBackInTheNativeAppOnceTheNotchCloses
                     PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
