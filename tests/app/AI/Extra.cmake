# The AI client's tests talk to a real stand-in of the service on 127.0.0.1.
target_link_libraries(${target} PRIVATE fake_ai_server)
