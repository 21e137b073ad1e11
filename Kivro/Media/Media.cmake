# The now-playing adapter `kivro-nowplaying`: the session's media players over D-Bus (MPRIS), run
# by the app as a child process from the folder of its own executable. No GUI.
file(GLOB _kivro_nowplaying_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/nowplaying-command/*.cpp)
add_executable(kivro-nowplaying ${_kivro_nowplaying_sources})
set_target_properties(kivro-nowplaying PROPERTIES AUTOMOC ON)
target_link_libraries(kivro-nowplaying PRIVATE KivroCore Qt6::Core Qt6::DBus Qt6::Network)
# Whatever builds the app builds its adapter, and whatever installs it installs the adapter beside it.
add_dependencies(KivroAppLib kivro-nowplaying)
include(GNUInstallDirs)
install(TARGETS kivro-nowplaying RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Where synced lyrics are asked for.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Media/LyricsModel.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_LYRICS_URL=\"${KIVRO_LYRICS_URL}\";KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")

# The volume and brightness keys: Caps Lock's state through the X keyboard extension.
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_XKB REQUIRED IMPORTED_TARGET xcb-xkb)
    target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_XKB)
endif()
