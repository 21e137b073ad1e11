#pragma once

#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The focused text field of another app and its surroundings at one moment, as the writing
// features read it.
struct FieldSnapshot {
    std::string value;              // the field's whole text, cleaned; empty in a terminal
    std::string selection;          // the selected text, cleaned; empty when nothing is selected
    std::string appName;            // empty when unknown
    std::string bundleID;           // the app id (AppIdentity); empty when unknown
    std::string windowTitle;        // as read, not cleaned
    std::optional<std::string> url; // the web page holding the field
    std::string nearbyText;         // visible text of the window, cleaned, at most 3000 characters

    bool operator==(const FieldSnapshot&) const = default;

    static constexpr std::size_t kNearbyCharacters = 3000;

    // NUL becomes a space, spaces and tabs before a line break go, both ends are trimmed.
    static std::string clean(std::string_view text);

    struct NearbyLimits {
        int maxVisits = 600;
        int maxDepth = 30;
        std::size_t maxCharacters = 2999; // stop once the total exceeds this
        std::chrono::duration<double> budget{0.12};
        AccessibilityWalkRules::Clock now; // the steady clock when empty
    };
    // The static texts and headings of `window` in walk order, one a line, without `excluding`
    // (the field's own value) and without anything under menus, toolbars, buttons or scroll
    // bars; the last 3000 characters. Not cleaned.
    static std::string collectNearbyText(const AXElement& window, std::string_view excluding,
                                         const NearbyLimits& limits);
    static std::string collectNearbyText(const AXElement& window, std::string_view excluding) {
        return collectNearbyText(window, excluding, NearbyLimits{});
    }
};

} // namespace kivro
