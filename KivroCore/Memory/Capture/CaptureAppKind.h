#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace kivro {

// What sort of application a window belongs to, which decides how its text is captured.
enum class CaptureAppKind { messaging, browser, mail, code, terminal, generic };

std::string_view toString(CaptureAppKind kind);
// Exact and case-sensitive: "Browser" is not a kind.
std::optional<CaptureAppKind> captureAppKindFromString(std::string_view raw);

// Encoded as its raw value; reading an unknown raw value throws nlohmann::json::exception.
void to_json(nlohmann::json& json, CaptureAppKind kind);
void from_json(const nlohmann::json& json, CaptureAppKind& kind);

} // namespace kivro
