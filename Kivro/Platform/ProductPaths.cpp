#include "Kivro/Platform/ProductPaths.h"

#include "KivroCore/Support/Files.h"

namespace kivro {

std::optional<std::string> ProductPaths::ensureFolder(const std::filesystem::path& folder) {
    try {
        files::createDirectories(folder, 0700);
    } catch (const files::FileError& e) {
        return e.what();
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return folder.string() + " is not a folder";
    // One made wider by an older build or by hand is the user's alone again.
    files::narrowPermissions(folder, 0700);
    return std::nullopt;
}

} // namespace kivro
