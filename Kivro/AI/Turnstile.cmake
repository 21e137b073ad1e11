# The human check's page: a build setting, so tests can point the sheet elsewhere by argument.
set(KIVRO_VERIFY_PAGE "https://nelu.com/verify" CACHE STRING "The human-check page of the product site")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Kivro/AI/VerifySheet.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KIVRO_VERIFY_PAGE="${KIVRO_VERIFY_PAGE}")
add_subdirectory(${CMAKE_SOURCE_DIR}/turnstile-view ${CMAKE_BINARY_DIR}/turnstile-view)
add_dependencies(KivroAppLib kivro-turnstile)
