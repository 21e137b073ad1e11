# Dictation: the speech engine (PocketSphinx with its packaged English model) and the microphone
# through the sound server (libpulse-simple).
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_PULSE REQUIRED IMPORTED_TARGET libpulse-simple)
    # Debian's pocketsphinx.pc names an include folder that does not exist (sphinxbase's headers
    # live under the multiarch folder), which an imported target refuses: keep the folders found.
    pkg_check_modules(KIVRO_SPHINX REQUIRED pocketsphinx)
    set(_kivro_sphinx_includes)
    foreach(dir ${KIVRO_SPHINX_INCLUDE_DIRS})
        if(EXISTS ${dir})
            list(APPEND _kivro_sphinx_includes ${dir})
        endif()
    endforeach()
    target_include_directories(KivroAppLib SYSTEM PUBLIC ${_kivro_sphinx_includes})
    target_link_directories(KivroAppLib PUBLIC ${KIVRO_SPHINX_LIBRARY_DIRS})
    target_link_libraries(KivroAppLib PUBLIC ${KIVRO_SPHINX_LIBRARIES} PkgConfig::KIVRO_PULSE)
endif()
