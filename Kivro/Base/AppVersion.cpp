#include "Kivro/Base/AppVersion.h"

#include "KivroCore/Support/Version.h"
#include "KivroCore/Updates/UpdateFeed.h"

#include <string>

#ifndef KIVRO_BUILD_NUMBER
#define KIVRO_BUILD_NUMBER ""
#endif

namespace kivro {

QString appVersionString() {
    const std::string version = kVersion;
    const std::string build = std::string(KIVRO_BUILD_NUMBER).empty() ? version : KIVRO_BUILD_NUMBER;
    return QString::fromStdString(
        updates::versionString(version.empty() ? std::nullopt : std::optional<std::string_view>(version),
                               build.empty() ? std::nullopt : std::optional<std::string_view>(build)));
}

} // namespace kivro
