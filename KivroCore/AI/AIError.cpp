#include "KivroCore/AI/AIError.h"

#include <cstring>

namespace kivro {

AIError::AIError(Kind kind, std::string text, std::optional<std::string> resetsAt)
    : std::runtime_error(std::move(text)), m_kind(kind), m_resetsAt(std::move(resetsAt)) {}

AIError AIError::quota(std::optional<std::string> resetsAt) {
    return AIError(Kind::quota, "That's today's AI allowance. It resets tomorrow.", std::move(resetsAt));
}

AIError AIError::server(std::string text) {
    return AIError(Kind::server, std::move(text));
}

AIError AIError::network(std::string text) {
    return AIError(Kind::network, std::move(text));
}

AIError AIError::notRegistered() {
    return AIError(Kind::notRegistered, "Turn on AI in Settings first.");
}

AIError AIError::paused() {
    return AIError(Kind::paused, "The AI service is taking a short break. Try again later.");
}

bool AIError::operator==(const AIError& other) const {
    return m_kind == other.m_kind && m_resetsAt == other.m_resetsAt && std::strcmp(what(), other.what()) == 0;
}

void PrintTo(const AIError& error, std::ostream* os) {
    static constexpr const char* names[] = {"quota", "server", "network", "notRegistered", "paused"};
    *os << names[static_cast<int>(error.kind())] << "(\"" << error.what() << "\")";
}

} // namespace kivro
