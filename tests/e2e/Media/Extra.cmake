# These tests run the real adapter (and the app) against real media players on the session bus.
add_dependencies(${target} Kivro kivro-nowplaying)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_NOWPLAYING_BINARY="$<TARGET_FILE:kivro-nowplaying>")

# Every test here plays on the one session bus, where the adapter follows whichever player started
# last: run them one at a time (ctest's resource lock "media-players").
set(_kivro_media_lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_media_lock.cmake)
file(WRITE ${_kivro_media_lock}
     "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK media-players)\nendif()\n")
cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES [[${_kivro_media_lock}]])")
