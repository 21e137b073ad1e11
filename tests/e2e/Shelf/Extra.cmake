# These tests run the real program and drag files onto it with XTest from a Qt window of their own.
add_dependencies(${target} Kivro kivro-drag-source)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_DRAG_SOURCE="$<TARGET_FILE:kivro-drag-source>")
if(NOT TARGET PkgConfig::KIVRO_XTEST)
    pkg_check_modules(KIVRO_XTEST REQUIRED IMPORTED_TARGET xcb-xtest xcb-keysyms)
endif()
target_link_libraries(${target} PRIVATE PkgConfig::KIVRO_XTEST)

# The program grabs desktop-wide keys and these tests press keys on the shared display: run them
# one at a time with every other test that does (ctest's resource lock "desktop-input").
set(_kivro_input_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_input_lock.cmake)
file(WRITE ${_kivro_input_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK desktop-input)\nendif()\n")
# A deferred call reads its variables only when it runs: hand it the path itself.
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_input_lock}]])")
