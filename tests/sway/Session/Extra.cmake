# The real program on a wlroots desktop, watched through its clipboard history; native Wayland
# windows copy as a user would (wtype types into them), and wl-copy and wl-paste copy and paste as
# native apps do.
add_dependencies(${target} Kivro kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")
# The notch through the seat's pointer, a virtual pointer device, and its keyboard (wtype), with a
# native GTK 4 field to type into.
# The rig's X11 driver comes with its full-screen client.
add_dependencies(${target} virtual-pointer kivro-gtk4-fields kivro-fullscreen-window)
kivro_test_link_xtest(${target})
target_compile_definitions(${target} PRIVATE KIVRO_VIRTUAL_POINTER="$<TARGET_FILE:virtual-pointer>"
                                             KIVRO_GTK4_FIELDS="$<TARGET_FILE:kivro-gtk4-fields>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
