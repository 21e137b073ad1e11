# Desktop services: the interfaces in Kivro/Platform are served by the backend folder that
# KIVRO_PLATFORM_BACKEND (cmake/BuildSettings.cmake) picks
# (Kivro/Platform/<backend>/); the sources of other backend folders are left out of the app. The
# fakes in Kivro/Platform/fake are the library KivroFakes, which only tests and benchmarks link.
# Only "linux" exists today: X11 through XCB, D-Bus and the XDG folders.
set_property(CACHE KIVRO_PLATFORM_BACKEND PROPERTY STRINGS linux)
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/Kivro/Platform/${KIVRO_PLATFORM_BACKEND})
    message(FATAL_ERROR "No desktop backend folder Kivro/Platform/${KIVRO_PLATFORM_BACKEND}")
endif()

get_target_property(_kivro_app_sources KivroAppLib SOURCES)
foreach(_backend linux)
    if(NOT _backend STREQUAL KIVRO_PLATFORM_BACKEND)
        list(FILTER _kivro_app_sources EXCLUDE REGEX "/Kivro/Platform/${_backend}/")
    endif()
endforeach()
list(FILTER _kivro_app_sources EXCLUDE REGEX "/Kivro/Platform/fake/")
set_property(TARGET KivroAppLib PROPERTY SOURCES ${_kivro_app_sources})

if(KIVRO_TESTS)
    file(GLOB _kivro_fake_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Kivro/Platform/fake/*.cpp
         ${CMAKE_SOURCE_DIR}/Kivro/Platform/fake/*.h)
    add_library(KivroFakes STATIC ${_kivro_fake_sources})
    target_link_libraries(KivroFakes PUBLIC KivroAppLib)
endif()

if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_XCB REQUIRED IMPORTED_TARGET
        xcb xcb-xinput xcb-xfixes xcb-keysyms xcb-shape xcb-icccm xcb-screensaver xcb-xtest)
    # Other apps' windows and fields: AT-SPI through libatspi (its GLib comes along), in the module
    # kivro-accessibility.so.
    pkg_check_modules(KIVRO_ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
    kivro_feature_module(accessibility ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/AccessibilityModule
        CORE ${CMAKE_SOURCE_DIR}/KivroCore/AI/FieldSnapshot.cpp
             ${CMAKE_SOURCE_DIR}/KivroCore/Memory/Capture/AccessibilityWalkRules.cpp
             ${CMAKE_SOURCE_DIR}/KivroCore/Text/Unicode.cpp
        MOC ${CMAKE_SOURCE_DIR}/Kivro/Platform/Accessibility.h
        LIBRARIES PkgConfig::KIVRO_ATSPI ICU::uc ICU::i18n)
    target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_XCB)
    # The GUI thread's event loop is GLib's (Qt's default on Linux): the wakeup trace
    # (linux/WakeupTrace) watches its poll.
    pkg_check_modules(KIVRO_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
    target_link_libraries(KivroAppLib PRIVATE PkgConfig::KIVRO_GLIB)
    # The install key lives in the desktop's Secret Service, reached through QtKeychain
    # (linux/SecretServiceKeyStore).
    find_package(Qt6Keychain REQUIRED)
    target_link_libraries(KivroAppLib PUBLIC qt6keychain)

    # The compositor's clipboard in a Wayland session: a client of libwayland-client speaking the
    # data-control protocols, whose descriptions live in linux/protocols (no Debian 12 package
    # ships them).
    pkg_check_modules(KIVRO_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
    pkg_get_variable(_kivro_wayland_scanner wayland-scanner wayland_scanner)
    if(NOT _kivro_wayland_scanner)
        message(FATAL_ERROR "wayland-scanner not found (package libwayland-dev)")
    endif()
    set(_kivro_protocols ${CMAKE_BINARY_DIR}/wayland-protocols)
    file(MAKE_DIRECTORY ${_kivro_protocols})
    foreach(_protocol ext-data-control-v1 wlr-data-control-unstable-v1)
        set(_xml ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/protocols/${_protocol}.xml)
        add_custom_command(OUTPUT ${_kivro_protocols}/${_protocol}-client-protocol.h
            COMMAND ${_kivro_wayland_scanner} client-header ${_xml} ${_kivro_protocols}/${_protocol}-client-protocol.h
            DEPENDS ${_xml} VERBATIM)
        add_custom_command(OUTPUT ${_kivro_protocols}/${_protocol}-protocol.c
            COMMAND ${_kivro_wayland_scanner} private-code ${_xml} ${_kivro_protocols}/${_protocol}-protocol.c
            DEPENDS ${_xml} VERBATIM)
        target_sources(KivroAppLib PRIVATE ${_kivro_protocols}/${_protocol}-client-protocol.h
                                           ${_kivro_protocols}/${_protocol}-protocol.c)
    endforeach()
    # Only the client sees the generated headers, so the rest keeps its compile flags.
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/WaylandDataControl.cpp APPEND
                 PROPERTY INCLUDE_DIRECTORIES ${_kivro_protocols})
    target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_WAYLAND)
endif()

# The desktop's calendars, in the module kivro-calendar.so: Evolution Data Server through libecal.
# Only its one source file sees the GLib and libecal headers, so the rest keeps its compile flags.
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_ECAL REQUIRED libecal-2.0)
    kivro_feature_module(calendar ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/CalendarModule
        MOC ${CMAKE_SOURCE_DIR}/Kivro/Platform/CalendarStore.h
        LIBRARIES ${KIVRO_ECAL_LINK_LIBRARIES})
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/CalendarModule/EdsCalendarStore.cpp APPEND
                 PROPERTY INCLUDE_DIRECTORIES ${KIVRO_ECAL_INCLUDE_DIRS})
endif()

# Dictation: the speech engine, in the module kivro-speech.so (PocketSphinx with its packaged
# English model).
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    # Debian's pocketsphinx.pc names an include folder that does not exist (sphinxbase's headers
    # live under the multiarch folder), which an imported target refuses: keep the folders found.
    pkg_check_modules(KIVRO_SPHINX REQUIRED pocketsphinx)
    set(_kivro_sphinx_includes)
    foreach(dir ${KIVRO_SPHINX_INCLUDE_DIRS})
        if(EXISTS ${dir})
            list(APPEND _kivro_sphinx_includes ${dir})
        endif()
    endforeach()
    kivro_feature_module(speech ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/SpeechModule
        CORE ${CMAKE_SOURCE_DIR}/KivroCore/AI/DictationStyle.cpp
        LIBRARIES ${KIVRO_SPHINX_LIBRARIES})
    target_include_directories(kivro-speech-code SYSTEM PUBLIC ${_kivro_sphinx_includes})
    target_link_directories(kivro-speech-code PUBLIC ${KIVRO_SPHINX_LIBRARY_DIRS})
endif()

# Sound controls (volume, mute, output devices, the microphone's mute) and the microphone through
# the sound server, and the notch's short sounds through the desktop's sound theme, in the module
# kivro-sound.so (libpulse, libpulse-simple, libcanberra).
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_LIBPULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple libcanberra)
    kivro_feature_module(sound ${CMAKE_SOURCE_DIR}/Kivro/Platform/linux/SoundModule
        CORE ${CMAKE_SOURCE_DIR}/KivroCore/AI/SpeechLevel.cpp
        LIBRARIES PkgConfig::KIVRO_LIBPULSE)
endif()
