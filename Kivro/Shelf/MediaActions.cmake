# The shelf's media actions and the thumbnails of PDFs and videos, in the module kivro-media.so:
# HEIC through libheif, PDFs through Poppler (read, render), the text of images through Tesseract,
# videos through the FFmpeg libraries, zip archives through libzip, the cut-out through OpenCV's GrabCut (Debian ships no CMake
# or pkg-config file for the bare imgproc package, so it is found by hand).
pkg_check_modules(KIVRO_MEDIA REQUIRED IMPORTED_TARGET libheif poppler-qt6 tesseract lept libavformat
                  libavcodec libswscale libswresample libavutil)
find_path(KIVRO_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(KIVRO_OPENCV_CORE opencv_core REQUIRED)
find_library(KIVRO_OPENCV_IMGPROC opencv_imgproc REQUIRED)
# Tesseract runs on libgomp; the recognizer sets its thread count.
find_library(KIVRO_GOMP NAMES gomp libgomp.so.1 REQUIRED)
kivro_feature_module(media ${CMAKE_SOURCE_DIR}/Kivro/Shelf/MediaModule
    CORE ${CMAKE_SOURCE_DIR}/KivroCore/Support/ChildProcess.cpp ${CMAKE_SOURCE_DIR}/KivroCore/Shelf/ZipArchive.cpp
         ${CMAKE_SOURCE_DIR}/KivroCore/Shelf/ZipArchiveWriter.cpp ${CMAKE_SOURCE_DIR}/KivroCore/Support/Files.cpp
    LIBRARIES PkgConfig::KIVRO_MEDIA PkgConfig::KIVRO_LIBZIP ${KIVRO_OPENCV_IMGPROC} ${KIVRO_OPENCV_CORE} ${KIVRO_GOMP})
# OpenCV's headers count as the system's, so their own warnings stay out of the build.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Kivro/Shelf/MediaModule/CutOut.cpp
             APPEND PROPERTY COMPILE_OPTIONS -isystem ${KIVRO_OPENCV_INCLUDE_DIR})
