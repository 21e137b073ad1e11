# These tests drive the session's display with XTest, and one starts a full-screen client.
if(NOT TARGET PkgConfig::KIVRO_XTEST)
    pkg_check_modules(KIVRO_XTEST REQUIRED IMPORTED_TARGET xcb-xtest xcb-keysyms)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::KIVRO_XTEST)
add_dependencies(${target} kivro-fullscreen-window kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")

# Keys pressed and pointer moves on the shared display reach every client: tests that make them
# run one at a time (ctest's resource lock "desktop-input"), after their names are known.
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
# A deferred call reads its variables only when it runs: hand it the path itself.
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
