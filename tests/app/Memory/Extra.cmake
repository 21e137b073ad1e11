# The to-do engine, recall and digests talk to a real stand-in of the AI service on 127.0.0.1.
target_link_libraries(${target} PRIVATE fake_ai_server)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/AI ${CMAKE_CURRENT_SOURCE_DIR}/core/Recall)

# An AI app's kivro-mcp reading the store while the model sets a damaged one aside.
add_dependencies(${target} kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>")
