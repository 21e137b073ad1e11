# The symbols' tests once more on five screens side by side, of ratios 1, 1.25, 1.5, 1.75 and 2
# (the offscreen platform's screens as screens.json sets them): the application's own ratio is then
# the largest, 2, and no longer that of every screen.
gtest_discover_tests(${target}
    TEST_PREFIX "app.Kit.screens."
    TEST_FILTER "Symbols*"
    EXTRA_ARGS -platform offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/screens.json
    DISCOVERY_MODE PRE_TEST)
