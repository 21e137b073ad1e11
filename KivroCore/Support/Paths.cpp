#include "KivroCore/Support/Paths.h"

#include "KivroCore/Support/Files.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kivro::paths {

namespace {
fs::path fromEnv(const char* name) {
    const char* value = std::getenv(name);
    // XDG says relative paths are invalid and must be ignored.
    if (value && *value && value[0] == '/')
        return value;
    return {};
}
} // namespace

fs::path home() {
    if (const char* value = std::getenv("HOME"); value && *value)
        return value;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

fs::path dataHome() {
    fs::path p = fromEnv("XDG_DATA_HOME");
    return p.empty() ? home() / ".local/share" : p;
}

fs::path configHome() {
    fs::path p = fromEnv("XDG_CONFIG_HOME");
    return p.empty() ? home() / ".config" : p;
}

fs::path runtimeDir() {
    return fromEnv("XDG_RUNTIME_DIR");
}

fs::path productFolder() {
    return dataHome() / "Kivro";
}

fs::path configFolder() {
    return configHome() / "Kivro";
}

fs::path downloadsFolder() {
    if (auto text = files::readFile(configHome() / "user-dirs.dirs")) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
            if (!line.starts_with(key))
                continue;
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.starts_with("$HOME/"))
                return home() / value.substr(6);
            if (value == "$HOME")
                return home();
            if (value.starts_with("/"))
                return value;
        }
    }
    return home() / "Downloads";
}

fs::path madeDownloadsFolder() {
    fs::path folder = downloadsFolder();
    files::createDirectories(folder, 0755);
    return folder;
}

} // namespace kivro::paths
