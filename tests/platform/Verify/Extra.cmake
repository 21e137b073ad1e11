# The human check in the real web view module, served by the stand-in service on 127.0.0.1.
target_link_libraries(${target} PRIVATE fake_ai_server)
add_dependencies(${target} kivro-turnstile)
