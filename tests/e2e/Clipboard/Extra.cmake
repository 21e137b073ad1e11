# The real app on the session's display, asked through the real kivro-mcp and through raw socket
# lines; a fixture program offers clipboard contents that xclip cannot.
add_dependencies(${target} Kivro kivro-mcp clip-offer)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>"
                                             CLIP_OFFER_PROGRAM="$<TARGET_FILE:clip-offer>")

# The program grabs desktop-wide keys and owns the clipboard: one at a time with every other test
# that does (ctest's resource lock "desktop-input").
set(_kivro_clip_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_clip_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_clip_lock}]])")
