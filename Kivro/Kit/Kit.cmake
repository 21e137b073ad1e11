# The bundled icon, and the symbols with no fitting icon in the desktop's theme, drawn from our own
# SVGs.
file(GLOB KIVRO_SYMBOL_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/symbols/*.svg)
qt_add_resources(KivroAppLib kivro_kit_resources
    PREFIX "/kivro"
    BASE "${CMAKE_SOURCE_DIR}/resources"
    FILES "${CMAKE_SOURCE_DIR}/resources/kivro.svg" ${KIVRO_SYMBOL_FILES})
