#pragma once

#include "Kivro/Platform/ProductPaths.h"

namespace kivro {

// Every folder under one root a test owns.
class FakeProductPaths final : public ProductPaths {
public:
    explicit FakeProductPaths(std::filesystem::path root) : m_root(std::move(root)) {}

    std::filesystem::path productFolder() const override { return m_root / "data/Kivro"; }
    std::filesystem::path configFolder() const override { return m_root / "config/Kivro"; }
    std::filesystem::path runtimeFolder() const override { return m_root / "runtime/kivro"; }
    std::filesystem::path resourcesFolder() const override { return m_root / "resources"; }

private:
    std::filesystem::path m_root;
};

} // namespace kivro
