#include "Kivro/Platform/linux/LinuxProductPaths.h"

#include "KivroCore/Support/Paths.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace kivro {

std::filesystem::path LinuxProductPaths::productFolder() const {
    return paths::productFolder();
}

std::filesystem::path LinuxProductPaths::configFolder() const {
    return paths::configFolder();
}

std::filesystem::path LinuxProductPaths::runtimeFolder() const {
    std::filesystem::path base = paths::runtimeDir();
    if (base.empty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    return base / "kivro";
}

std::filesystem::path LinuxProductPaths::resourcesFolder() const {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() /
           "share" / "kivro";
}

namespace Platform::backend {
template <> std::unique_ptr<ProductPaths> make<ProductPaths>() {
    return std::make_unique<LinuxProductPaths>();
}
} // namespace Platform::backend

} // namespace kivro
