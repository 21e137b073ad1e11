# The test owns the desktop's clipboard: one at a time with every other test that does (ctest's
# resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
