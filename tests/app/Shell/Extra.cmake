# The single-instance test launches the real program as the second instance.
add_dependencies(${target} Kivro)
target_compile_definitions(${target} PRIVATE KIVRO_APP_BINARY="$<TARGET_FILE:Kivro>")

# The app's windows once more on a screen of 960 × 540 points at ratio 2, a 1920 × 1080 screen at
# scale 2 (the offscreen platform's screen as small-screen.json sets it).
gtest_discover_tests(${target}
    TEST_PREFIX "app.Shell.smallScreen."
    TEST_FILTER "AppWindowsFit*"
    EXTRA_ARGS -platform offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/small-screen.json
    DISCOVERY_MODE PRE_TEST)
