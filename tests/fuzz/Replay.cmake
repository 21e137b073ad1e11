# Included by tests/CMakeLists.txt: every fuzz target, built by the normal compiler and linked to a
# driver that runs each file of its corpus folder once, is an ordinary test. A harness that stops
# compiling breaks the build; a corpus input that crashes or trips a check fails `make test`.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Fuzz.cpp)
foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "Fuzz$" "" name ${name})
    set(target fuzzreplay_${name})
    add_executable(${target} ${src} ${CMAKE_CURRENT_LIST_DIR}/FuzzReplay.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(${target} PRIVATE KivroCore)
    target_compile_options(${target} PRIVATE -O0 -g0)
    add_test(NAME fuzz.${name}.corpus COMMAND ${target} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name}.corpus PROPERTIES ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/fuzz-tmp")
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-tmp)
