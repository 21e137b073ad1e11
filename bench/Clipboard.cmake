# The poll runs the app's own model over its Linux clipboard service, on an offscreen display.
target_link_libraries(bench_${name} PRIVATE KivroAppLib)
