#pragma once

#include "Kivro/Platform/Service.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kivro {

// Where this process keeps its files.
class ProductPaths {
public:
    virtual ~ProductPaths() = default;

    // The product folder "Kivro" in the data home: databases, logs, sockets, skins.
    virtual std::filesystem::path productFolder() const = 0;
    // The folder of settings.json.
    virtual std::filesystem::path configFolder() const = 0;
    // A private folder for this user's live sockets and locks; gone at logout.
    virtual std::filesystem::path runtimeFolder() const = 0;
    // Scripts and texts shipped with the app.
    virtual std::filesystem::path resourcesFolder() const = 0;

    // Creates `folder` and its missing parents, private to the user. The error text, or nothing.
    static std::optional<std::string> ensureFolder(const std::filesystem::path& folder);
};

namespace Platform {
template <> std::unique_ptr<ProductPaths> backend::make<ProductPaths>();
inline ProductPaths& productPaths() {
    return service<ProductPaths>();
}
} // namespace Platform

} // namespace kivro
