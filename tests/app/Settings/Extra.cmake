# The update feed and the flags file are served by a real HTTP server on 127.0.0.1 in the test;
# desktop-file-validate checks the login entry.
if(NOT TARGET PkgConfig::HTTPLIB)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
find_package(Threads REQUIRED)
target_link_libraries(${target} PRIVATE PkgConfig::HTTPLIB PkgConfig::SODIUM Threads::Threads)
