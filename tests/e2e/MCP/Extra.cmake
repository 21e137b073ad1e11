# The end-to-end tests run the built kivro-mcp; the fixture database is made by the sqlite3 tool.
add_dependencies(${target} kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>")
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/MCP)

# A real MCP client: the official TypeScript SDK, pinned by package-lock.json. Nothing is
# downloaded during a build or a test run: `make mcp-sdk-client` installs it into the build tree
# on request, and until then the client test reports itself skipped.
find_program(KIVRO_NODE node)
if(KIVRO_NODE)
    set(sdk_dir ${CMAKE_BINARY_DIR}/mcp-sdk-client)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/sdk-client/client.mjs ${sdk_dir}/client.mjs COPYONLY)
    add_test(NAME e2e.MCP.SdkClient
             COMMAND ${KIVRO_NODE} ${sdk_dir}/client.mjs $<TARGET_FILE:kivro-mcp>
                     ${CMAKE_SOURCE_DIR}/tests/fixtures/mcp-memory.sql)
    set_tests_properties(e2e.MCP.SdkClient PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
