# The human check in the real web view module, served by the stand-in service on 127.0.0.1.
target_link_libraries(${target} PRIVATE fake_ai_server)
add_dependencies(${target} kivro-turnstile)
# Its sheet is shown on the session's display, where a new window takes the focus from whatever a
# test that types is typing into: one at a time with those (ctest's resource lock "desktop-input").
kivro_test_resource_lock(${target} desktop-input)
