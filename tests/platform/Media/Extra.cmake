# The quick-tools tests move the pointer, press keys and own the clipboard of the shared display:
# run them one at a time with every other test that does (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
# The sound server's code itself (kivro-sound.so's).
target_link_libraries(${target} PRIVATE kivro-sound-code)
