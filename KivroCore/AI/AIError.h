#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace kivro {

// Why an AI request failed. `what()` is the text shown to the user wherever the failure
// surfaces (chat note, edit panel, HUD, settings line).
class AIError final : public std::runtime_error {
public:
    enum class Kind { quota, server, network, notRegistered, paused };

    // The day's allowance is used up; `resetsAt` is the service's reset time, kept, not shown.
    static AIError quota(std::optional<std::string> resetsAt = std::nullopt);
    static AIError server(std::string text);
    static AIError network(std::string text);
    static AIError notRegistered();
    static AIError paused();

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& resetsAt() const { return m_resetsAt; }
    std::string description() const { return what(); }

    bool operator==(const AIError& other) const;

private:
    AIError(Kind kind, std::string text, std::optional<std::string> resetsAt = std::nullopt);

    Kind m_kind;
    std::optional<std::string> m_resetsAt;
};

void PrintTo(const AIError& error, std::ostream* os);

} // namespace kivro
