# The end-to-end tests run the built kivro-mcp; the fixture database is made by the sqlite3 tool.
add_dependencies(${target} kivro-mcp)
target_compile_definitions(${target} PRIVATE KIVRO_MCP_PROGRAM="$<TARGET_FILE:kivro-mcp>")
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/MCP)

# A real MCP client: the official TypeScript SDK, pinned by package-lock.json, installed into the
# build tree by a set-up step and driven by Node.
find_program(KIVRO_NODE node)
find_program(KIVRO_NPM npm)
if(KIVRO_NODE AND KIVRO_NPM)
    set(sdk_dir ${CMAKE_BINARY_DIR}/mcp-sdk-client)
    add_test(NAME e2e.MCP.SdkClientInstall
             COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/sdk-client/install.sh ${CMAKE_CURRENT_LIST_DIR}/sdk-client ${sdk_dir})
    set_tests_properties(e2e.MCP.SdkClientInstall PROPERTIES FIXTURES_SETUP mcp_sdk TIMEOUT 600)
    add_test(NAME e2e.MCP.SdkClient
             COMMAND ${KIVRO_NODE} ${sdk_dir}/client.mjs $<TARGET_FILE:kivro-mcp>
                     ${CMAKE_SOURCE_DIR}/tests/fixtures/mcp-memory.sql)
    set_tests_properties(e2e.MCP.SdkClient PROPERTIES FIXTURES_REQUIRED mcp_sdk SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
