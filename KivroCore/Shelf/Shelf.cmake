# Zip archives of shelf items are written with libzip, which only the media module (kivro-media.so)
# links: the writer stays out of the core the program links, and is built as KivroZipWriter for the
# tests that write an archive.
pkg_check_modules(KIVRO_LIBZIP REQUIRED IMPORTED_TARGET libzip)
if(TARGET KivroCoreFuzz)
    target_link_libraries(KivroCoreFuzz PUBLIC PkgConfig::KIVRO_LIBZIP)
else()
    get_target_property(kivro_core_sources KivroCore SOURCES)
    list(REMOVE_ITEM kivro_core_sources ${CMAKE_CURRENT_LIST_DIR}/ZipArchiveWriter.cpp)
    set_property(TARGET KivroCore PROPERTY SOURCES ${kivro_core_sources})
    add_library(KivroZipWriter STATIC ${CMAKE_CURRENT_LIST_DIR}/ZipArchiveWriter.cpp)
    target_link_libraries(KivroZipWriter PUBLIC KivroCore PkgConfig::KIVRO_LIBZIP)
endif()
