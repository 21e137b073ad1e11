# The updater reads the feed on the download host, verifies it with the maker's key and names the
# build number beside the version.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Settings/Updater.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\";KIVRO_UPDATE_PUBLIC_KEY=\"${KIVRO_UPDATE_PUBLIC_KEY}\";KIVRO_BUILD_NUMBER=\"${KIVRO_BUILD_NUMBER}\"")
# The About section links the project's page.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Settings/SettingsView.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Settings/RemoteFlags.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_DOWNLOAD_URL=\"${KIVRO_DOWNLOAD_URL}\"")
