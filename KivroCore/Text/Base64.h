#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivro::text {

// Standard base64 with padding.
std::string base64Encode(std::string_view bytes);
// Nothing when the text is not valid base64 (white space is not accepted).
std::optional<std::string> base64Decode(std::string_view text);

} // namespace kivro::text
