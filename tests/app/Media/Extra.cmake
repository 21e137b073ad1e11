# The lyrics tests talk to a real stand-in of the lyrics service on 127.0.0.1; the controller's
# tests run shell scripts as the adapter.
target_link_libraries(${target} PRIVATE fake_lyrics_server)
