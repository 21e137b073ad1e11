// Compiled into every feature module (cmake/FeatureModules.cmake), never into the app.
#include "Kivro/Platform/ModuleLogging.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void kivro_module_log_to(kivro::modulelogging::Write write) {
    kivro::log::setSink([write](kivro::log::Level level, std::string_view category,
                                std::string_view message) { write(level, category, message); });
}
