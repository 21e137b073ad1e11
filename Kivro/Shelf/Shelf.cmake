# Thumbnails of shelf files: a PDF's first page with Poppler, a video's first frame with FFmpeg.
pkg_check_modules(KIVRO_POPPLER REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(KIVRO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(KivroAppLib PUBLIC PkgConfig::KIVRO_POPPLER PkgConfig::KIVRO_FFMPEG)
