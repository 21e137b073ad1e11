#include "KivroCore/Mascot/SkinFile.h"

#include "KivroCore/Support/Files.h"

namespace kivro::SkinFile {

namespace fs = std::filesystem;

PetSkin read(const fs::path& path) {
    return PetSkin::decode(files::readRegularFile(path, kMaxBytes));
}

std::vector<PetSkin> readFolder(const fs::path& folder) {
    std::vector<PetSkin> skins;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return skins;
    const std::string extension = "." + std::string(PetSkin::fileExtension);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        if (path.extension() != extension)
            continue;
        try {
            skins.push_back(read(path));
        } catch (const std::exception&) {
            // Not a skin: simply not listed.
        }
    }
    return skins;
}

} // namespace kivro::SkinFile
