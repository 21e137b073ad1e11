# Sound controls (volume, mute, devices, the microphone) talk to the sound server through libpulse.
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
    target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_LIBPULSE)
endif()
