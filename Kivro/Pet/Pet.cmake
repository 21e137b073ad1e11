# `tuk-render` draws the pet to a PNG with the app's own painter: for checking the drawing by eye
# and for the pictures of the docs. It stays in the build tree and is not installed.
add_executable(tuk-render ${CMAKE_SOURCE_DIR}/tuk-render/main.cpp)
target_link_libraries(tuk-render PRIVATE KivroAppLib)
