# `tuk-render` draws the pet to a PNG with the app's own painter: for checking the drawing by eye
# and for the pictures of the docs. It stays in the build tree and is not installed.
add_executable(tuk-render ${CMAKE_SOURCE_DIR}/tuk-render/main.cpp)
target_link_libraries(tuk-render PRIVATE KivroAppLib)

# The card's footer names the host the app is downloaded from.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Pet/PetCard.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")
