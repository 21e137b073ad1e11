# The shelf's video export, the media module's own code.
target_link_libraries(bench_${name} PRIVATE KivroAppLib kivro-media-code)
