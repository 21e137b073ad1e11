# A settings section is shown on the session's display, where a new window takes the focus from
# whatever a test that types is typing into: one at a time with those (ctest's resource lock
# "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
