target_link_libraries(bench_${name} PRIVATE KivroFakes KivroAppLib)
# The bare decode it is measured against calls PocketSphinx itself.
target_link_libraries(bench_${name} PRIVATE kivro-speech-code)
