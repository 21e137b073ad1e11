# The real program, on the session's display with a session bus of the test's own.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")

# The program grabs desktop-wide keys: run these one at a time with every other test that does
# (ctest's resource lock "desktop-input").
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
