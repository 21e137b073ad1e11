#include "KivroCore/AI/VerifyMessage.h"

#include <nlohmann/json.hpp>

namespace kivro {

std::optional<std::string> VerifyMessage::token(std::string_view json) {
    // A string of 8 KB is at most six times longer once escaped: anything longer is refused unread.
    if (json.size() > kMaxTokenBytes * 6 + 2)
        return std::nullopt;
    const nlohmann::json body = nlohmann::json::parse(json, nullptr, false);
    if (!body.is_string())
        return std::nullopt;
    std::string text = body.get<std::string>();
    if (text.empty() || text.size() > kMaxTokenBytes)
        return std::nullopt;
    return text;
}

} // namespace kivro
