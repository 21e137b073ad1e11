#include "KivroCore/Memory/Capture/CaptureAppKind.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <utility>

namespace kivro {

namespace {
constexpr std::array<std::pair<CaptureAppKind, std::string_view>, 6> kNames{{
    {CaptureAppKind::messaging, "messaging"},
    {CaptureAppKind::browser, "browser"},
    {CaptureAppKind::mail, "mail"},
    {CaptureAppKind::code, "code"},
    {CaptureAppKind::terminal, "terminal"},
    {CaptureAppKind::generic, "generic"},
}};
} // namespace

std::string_view toString(CaptureAppKind kind) {
    for (const auto& [k, name] : kNames)
        if (k == kind)
            return name;
    return "generic";
}

std::optional<CaptureAppKind> captureAppKindFromString(std::string_view raw) {
    for (const auto& [k, name] : kNames)
        if (name == raw)
            return k;
    return std::nullopt;
}

void to_json(nlohmann::json& json, CaptureAppKind kind) {
    json = std::string(toString(kind));
}

void from_json(const nlohmann::json& json, CaptureAppKind& kind) {
    auto parsed = captureAppKindFromString(json.get<std::string>());
    if (!parsed)
        throw nlohmann::json::type_error::create(302, "unknown app kind: " + json.get<std::string>(), &json);
    kind = *parsed;
}

} // namespace kivro
