#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace kivro {

// One text-bearing element of a window, in the order the accessibility walk met it. Roles keep
// the "AX..." names on every platform; the platform backend maps its own roles to them.
struct AXNode {
    std::string role;                   // for example "AXStaticText"
    std::optional<std::string> subrole; // only when non-empty
    std::string text;                   // at most 4000 characters
    int depth = 0;                      // the window itself is 0
    std::optional<double> x;            // left edge as a fraction of the window's width
    std::optional<double> width;        // width as a fraction of the window's width

    bool operator==(const AXNode&) const = default;
};

// JSON keys "role", "subrole", "text", "depth", "x", "width"; absent optionals are left out.
// Reading throws nlohmann::json::exception when a required key is missing or has the wrong type.
void to_json(nlohmann::json& json, const AXNode& node);
void from_json(const nlohmann::json& json, AXNode& node);

} // namespace kivro
