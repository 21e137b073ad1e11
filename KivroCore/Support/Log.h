#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kivro::log {

enum class Level { Debug, Info, Warning, Error };

// Where core log lines go. The app routes them to QLoggingCategory "com.nelu.kivro.<category>";
// command-line programs leave the default, which writes to stderr.
using Sink = std::function<void(Level, std::string_view category, std::string_view message)>;

void setSink(Sink sink);
void write(Level level, std::string_view category, std::string_view message);

inline void debug(std::string_view category, std::string_view message) {
    write(Level::Debug, category, message);
}
inline void info(std::string_view category, std::string_view message) {
    write(Level::Info, category, message);
}
inline void warning(std::string_view category, std::string_view message) {
    write(Level::Warning, category, message);
}
inline void error(std::string_view category, std::string_view message) {
    write(Level::Error, category, message);
}

} // namespace kivro::log
