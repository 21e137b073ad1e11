# The real program capturing a fixture window on the session's display.
add_dependencies(${target} Kivro kivro-a11y-fixture)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")

# The program grabs desktop-wide keys and captures the active window: run these one at a time
# with every other test that uses the display's input (ctest's resource lock "desktop-input").
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
