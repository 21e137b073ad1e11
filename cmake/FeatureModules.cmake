# A feature whose libraries are heavy keeps the code that calls them in a folder named
# `<Name>Module/` inside its feature folder. That folder is left out of KivroAppLib and built by
#   kivro_feature_module(<name> <folder> [CORE <KivroCore sources>] [MOC <headers>] LIBRARIES <libraries>)
# into two targets:
# - kivro-<name>: lib/kivro/kivro-<name>.so beside bin, a Qt plugin made of the folder's
#   *Plugin.cpp (its root object implements the feature's small interface) that the app loads
#   with Kivro/Platform/FeatureModule on first use. Built and installed whenever the app is.
# - kivro-<name>-code: the folder's other sources as a static, position-independent library, linked
#   by the module and by the tests and benchmarks that call the code directly.
# The module does not link the core library, whose link would bring all the core's libraries with
# it: the few core sources the code needs are compiled in (CORE). MOC lists app headers whose
# meta-object the module's classes derive from. Every module also carries its own copy of the
# core's logging, with the entry through which Kivro/Platform/FeatureModule hands it the app's.
function(kivro_feature_module name folder)
    cmake_parse_arguments(PARSE_ARGV 2 M "" "" "CORE;MOC;LIBRARIES")
    file(GLOB code CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(FILTER code EXCLUDE REGEX "Plugin\\.(cpp|h)$")
    file(GLOB plugin CONFIGURE_DEPENDS ${folder}/*Plugin.cpp ${folder}/*Plugin.h)
    add_library(kivro-${name}-code STATIC ${code} ${M_CORE})
    set_target_properties(kivro-${name}-code PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(kivro-${name}-code PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(kivro-${name}-code PUBLIC Qt6::Gui ${M_LIBRARIES})
    add_library(kivro-${name} MODULE ${plugin} ${M_MOC} ${CMAKE_SOURCE_DIR}/KivroCore/Support/Log.cpp
                ${CMAKE_SOURCE_DIR}/Kivro/Platform/EveryModule/ModuleLogging.cpp)
    set_target_properties(kivro-${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/kivro)
    # Everything the module needs is linked into it: nothing is looked up in the program.
    target_link_options(kivro-${name} PRIVATE -Wl,--no-undefined)
    target_link_libraries(kivro-${name} PRIVATE kivro-${name}-code)
    add_dependencies(KivroAppLib kivro-${name})
    install(TARGETS kivro-${name} LIBRARY DESTINATION lib/kivro)
endfunction()
