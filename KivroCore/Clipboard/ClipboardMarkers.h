#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivro::ClipboardMarkers {

// The type a password manager (and Kivro's own pastes) offers beside concealed data, and the data
// that means "secret".
inline constexpr std::string_view kPasswordHintType = "x-kde-passwordManagerHint";
inline constexpr std::string_view kSecret = "secret";
inline constexpr std::string_view kConcealedType = "org.nspasteboard.ConcealedType";

// Types whose mere presence keeps a copy out of the history: the four marker identifiers and any
// outside clipboard tool's "...TransientPasteboardType".
bool isMarkerType(std::string_view type);

// Whether a clipboard offering `types` must not be recorded. `hintData` reads the password hint
// when it is offered; its data "secret", or data that cannot be read, conceals.
bool isConcealed(const std::vector<std::string>& types,
                 const std::function<std::optional<std::string>(std::string_view type)>& hintData);

// What Kivro's own pastes offer beside the text, (type, data) each: the poller leaves them out.
const std::vector<std::pair<std::string, std::string>>& concealedOffer();

} // namespace kivro::ClipboardMarkers
