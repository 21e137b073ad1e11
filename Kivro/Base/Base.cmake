# The version text names the build number beside the version.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Kivro/Base/AppVersion.cpp PROPERTIES
                            COMPILE_DEFINITIONS "KIVRO_BUILD_NUMBER=\"${KIVRO_BUILD_NUMBER}\"")
