#pragma once

#include "Kivro/Platform/ProductPaths.h"

namespace kivro {

// XDG folders: data and config homes, $XDG_RUNTIME_DIR (else Qt's per-user runtime folder),
// and share/kivro beside the program's bin folder for resources.
class LinuxProductPaths final : public ProductPaths {
public:
    std::filesystem::path productFolder() const override;
    std::filesystem::path configFolder() const override;
    std::filesystem::path runtimeFolder() const override;
    std::filesystem::path resourcesFolder() const override;
};

} // namespace kivro
