# These tests run the real program and drag files onto it with XTest from a Qt window of their own.
add_dependencies(${target} Kivro kivro-drag-source)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_DRAG_SOURCE="$<TARGET_FILE:kivro-drag-source>")
kivro_test_link_xtest(${target})

# The program grabs desktop-wide keys and these tests press keys on the shared display: run them
# one at a time with every other test that does (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
