# The media work's code itself (kivro-media.so's), beside the file actions that load the module.
target_link_libraries(${target} PRIVATE kivro-media-code)
