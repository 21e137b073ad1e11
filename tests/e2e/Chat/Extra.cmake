# The whole app's notch chat against the stand-in service: the install key lives in a keyring
# daemon of the test's own, the pointer and keys go through XTest, the notch is read back on the
# accessibility bus.
add_dependencies(${target} Kivro)
target_link_libraries(${target} PRIVATE fake_ai_server)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK \"desktop-input;secret-service\")\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
