# The quick-tools tests move the pointer, press keys and own the clipboard of the shared display:
# run them one at a time with every other test that does (ctest's resource lock "desktop-input").
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
# A deferred call reads its variables only when it runs: hand it the path itself.
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
