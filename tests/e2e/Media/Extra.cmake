# These tests run the real adapter (and the app) against real media players on the session bus.
add_dependencies(${target} Kivro kivro-nowplaying)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>"
                                             KIVRO_NOWPLAYING_BINARY="$<TARGET_FILE:kivro-nowplaying>")

# Every test here plays on the one session bus, where the adapter follows whichever player started
# last, and the key tests press keys on the shared display: run them one at a time with each other
# and with every other test that presses keys (ctest's resource locks "media-players" and
# "desktop-input").
kivro_test_resource_lock(${target} media-players desktop-input)
