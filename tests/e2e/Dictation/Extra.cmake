# The program records the session's null sink while the test plays a phrase into it and holds the
# right Alt key through XTest: one at a time with every test that presses keys or plays sound.
add_dependencies(${target} Kivro kivro-a11y-fixture kivro-fullscreen-window)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>")
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/Linux
                                             ${CMAKE_SOURCE_DIR}/tests/platform/Dictation)
if(NOT TARGET PkgConfig::KIVRO_XTEST)
    pkg_check_modules(KIVRO_XTEST REQUIRED IMPORTED_TARGET xcb-xtest xcb-keysyms)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::KIVRO_XTEST)

set(_kivro_dictation_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_locks.cmake)
file(WRITE ${_kivro_dictation_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK \"desktop-input;desktop-sound\")\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_dictation_lock}]])")
