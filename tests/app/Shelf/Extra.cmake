# The tests that write an archive link the zip writer, which the core leaves to the media module.
target_link_libraries(${target} PRIVATE KivroZipWriter)
