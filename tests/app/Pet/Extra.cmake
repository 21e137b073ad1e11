# The renderer tool and the clip exporter are run as a user would run them.
add_dependencies(${target} tuk-render tuk-clip)
target_compile_definitions(${target} PRIVATE KIVRO_TUK_RENDER="$<TARGET_FILE:tuk-render>"
                                             KIVRO_TUK_CLIP="$<TARGET_FILE:tuk-clip>")
