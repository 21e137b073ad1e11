#pragma once

#include <optional>
#include <string>

namespace kivro {

// One message of a chat window.
struct ChatMessage {
    std::optional<std::string> sender; // the author's display name when known and not the user
    std::string text;                  // consecutive text nodes of one message joined with "\n"
                                       // (direction marks inside them kept)
    bool fromMe = false;               // the user wrote it

    bool operator==(const ChatMessage&) const = default;
};

} // namespace kivro
