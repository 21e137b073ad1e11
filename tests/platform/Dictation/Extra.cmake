# The recorder tests hear the session's one null sink: tests that play into it run one at a time
# (ctest's resource lock "desktop-sound"), after their names are known.
set(_kivro_sound_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_sound_lock.cmake)
file(WRITE ${_kivro_sound_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-sound)\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_sound_lock}]])")
