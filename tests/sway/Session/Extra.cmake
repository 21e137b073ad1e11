# The real program on a wlroots desktop, watched through its clipboard history; native Wayland
# windows copy as a user would (wtype types into them), and wl-copy and wl-paste copy and paste as
# native apps do.
add_dependencies(${target} Kivro kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")
