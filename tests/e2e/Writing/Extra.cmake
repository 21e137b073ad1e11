# The whole app writes into the fixture's fields: the stand-in service runs in the test, the
# install key lives in a keyring daemon of the test's own, keys are pressed with XTest.
add_dependencies(${target} Kivro kivro-a11y-fixture kivro-fullscreen-window)
target_link_libraries(${target} PRIVATE fake_ai_server)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_FULLSCREEN_WINDOW="$<TARGET_FILE:kivro-fullscreen-window>"
                                             KIVRO_A11Y_FIXTURE="$<TARGET_FILE:kivro-a11y-fixture>")
if(NOT TARGET PkgConfig::KIVRO_XTEST)
    pkg_check_modules(KIVRO_XTEST REQUIRED IMPORTED_TARGET xcb-xtest xcb-keysyms)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::KIVRO_XTEST)
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK \"desktop-input;secret-service\")\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
