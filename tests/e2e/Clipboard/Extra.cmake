# The real app on the session's display, asked through the real kivro-mcp and through raw socket
# lines; a fixture program offers clipboard contents that xclip cannot.
add_dependencies(${target} Kivro kivro-mcp clip-offer)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>"
                                             CLIP_OFFER_PROGRAM="$<TARGET_FILE:clip-offer>")

# The program grabs desktop-wide keys and owns the clipboard: one at a time with every other test
# that does (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
