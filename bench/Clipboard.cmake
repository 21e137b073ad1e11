# The poll runs the app's own model over its Linux clipboard service, on an offscreen display, and
# for another program's copies on the test rig's X display, where the fixture program offers them.
target_link_libraries(bench_${name} PRIVATE KivroAppLib)
add_dependencies(bench_${name} clip-offer)
target_compile_definitions(bench_${name} PRIVATE CLIP_OFFER_PROGRAM="$<TARGET_FILE:clip-offer>"
                                                  KIVRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
