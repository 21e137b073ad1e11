#pragma once

#include "KivroCore/Support/Log.h"

#include <string_view>

namespace kivro::modulelogging {

// A feature module carries its own copy of the core's logging. Every module exports this entry,
// through which the app hands it where that copy writes: the app's own log::write, so a core line
// logged inside the module reaches the app's categories like any other.
using Write = void (*)(log::Level level, std::string_view category, std::string_view message);
using Entry = void (*)(Write write);
inline constexpr char kEntry[] = "kivro_module_log_to";

} // namespace kivro::modulelogging
