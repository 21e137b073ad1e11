# The shelf's video export, the app's own code.
target_link_libraries(bench_${name} PRIVATE KivroAppLib)
