#include "Kivro/Agents/InstalledApps.h"

#include "KivroCore/Support/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace kivro::InstalledApps {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

MCPClient::Lookup lookup() {
    return MCPClient::Lookup::fromVariables(paths::dataHome().string(), variable("XDG_DATA_DIRS"),
                                            variable("PATH"));
}

bool isInstalled(const MCPClient& client) {
    return client.isInstalled(paths::home().string(), exists, lookup());
}

std::string configPath(const MCPClient& client) {
    return client.configURL(paths::home().string(), exists);
}

} // namespace kivro::InstalledApps
