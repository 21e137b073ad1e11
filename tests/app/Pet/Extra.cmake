# The renderer tool is run as a user would run it.
add_dependencies(${target} tuk-render)
target_compile_definitions(${target} PRIVATE KIVRO_TUK_RENDER="$<TARGET_FILE:tuk-render>")
