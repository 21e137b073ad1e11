# `tuk-render` draws the pet to a PNG with the app's own painter: for checking the drawing by eye
# and for the pictures of the docs. It stays in the build tree and is not installed.
add_executable(tuk-render ${CMAKE_SOURCE_DIR}/tuk-render/main.cpp)
target_link_libraries(tuk-render PRIVATE KivroAppLib)

# `tuk-clip` exports one promo clip without a window; build tree only, like tuk-render.
add_executable(tuk-clip ${CMAKE_SOURCE_DIR}/tuk-clip/main.cpp)
target_link_libraries(tuk-clip PRIVATE KivroAppLib)

# The card's footer and the clip's tagline name the host the app is downloaded from.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Pet/PetCard.cpp ${CMAKE_SOURCE_DIR}/Kivro/Pet/ClipFrame.cpp
                            PROPERTIES COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")

# Promo clips and the notch recording, in the module kivro-clip.so: H.264 MP4 through FFmpeg's
# libraries, GIF through giflib.
pkg_check_modules(KIVRO_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
find_library(KIVRO_GIF_LIBRARY gif REQUIRED)
find_path(KIVRO_GIF_INCLUDE gif_lib.h REQUIRED)
kivro_feature_module(clip ${CMAKE_SOURCE_DIR}/Kivro/Pet/ClipModule
    LIBRARIES PkgConfig::KIVRO_FFMPEG ${KIVRO_GIF_LIBRARY})
target_include_directories(kivro-clip-code SYSTEM PRIVATE ${KIVRO_GIF_INCLUDE})

# The notch recording reads the screen through MIT-SHM (XFixes for the pointer is linked already).
if(KIVRO_PLATFORM_BACKEND STREQUAL "linux")
    pkg_check_modules(KIVRO_XCB_SHM REQUIRED IMPORTED_TARGET xcb-shm)
    target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_XCB_SHM)
endif()
