# The recorder tests hear the session's one null sink: tests that play into it run one at a time
# (ctest's resource lock "desktop-sound"), after their names are known.
kivro_test_resource_lock(${target} desktop-sound)
# The recorder's code itself (kivro-sound.so's).
target_link_libraries(${target} PRIVATE kivro-sound-code)
