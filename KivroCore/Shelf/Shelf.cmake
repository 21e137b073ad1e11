# Zip archives of shelf items are written with libzip.
pkg_check_modules(KIVRO_LIBZIP REQUIRED IMPORTED_TARGET libzip)
if(TARGET KivroCoreFuzz)
    target_link_libraries(KivroCoreFuzz PUBLIC PkgConfig::KIVRO_LIBZIP)
else()
    target_link_libraries(KivroCore PUBLIC PkgConfig::KIVRO_LIBZIP)
endif()
