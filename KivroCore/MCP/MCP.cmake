# Where the launcher script tells people to get Kivro when it cannot find it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/MCPShim.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")
