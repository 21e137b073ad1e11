#include "KivroCore/Support/Log.h"

#include <cstdio>
#include <mutex>

namespace kivro::log {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

const char* levelName(Level level) {
    switch (level) {
    case Level::Debug:
        return "debug";
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "info";
}
} // namespace

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void write(Level level, std::string_view category, std::string_view message) {
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(level, category, message);
        return;
    }
    if (level == Level::Debug)
        return;
    std::fprintf(stderr, "com.nelu.kivro.%.*s: %s: %.*s\n", static_cast<int>(category.size()),
                 category.data(), levelName(level), static_cast<int>(message.size()), message.data());
}

} // namespace kivro::log
