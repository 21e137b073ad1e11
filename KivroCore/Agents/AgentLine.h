#pragma once

#include "KivroCore/Agents/AgentEvent.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// One agent-socket request line split into its source name and its body: tabs at the start are
// skipped, the name runs to the next tab and the body is everything after it.
struct AgentLine {
    std::string_view name;
    std::string_view body;

    // Nothing when the line has no tab after its name or nothing after that tab.
    static std::optional<AgentLine> split(std::string_view line);
};

// One agent-socket line as read before the hub sees it: an agent's line as its event, a line of
// another kind with its body. Pure, so the socket's worker reads every line off the GUI thread.
struct AgentRequest {
    std::string name;
    // An agent's line (its name is an agent source), read as its hook event.
    std::optional<AgentEvent> event;
    // A line of another kind: its body as sent, for that kind's handler.
    std::string body;

    // Whether the sender waits for an answer: a permission request that may be put to the user,
    // or a line of another kind. Any other line is answered by closing its connection at once.
    bool wantsReply() const;
    // What the line's request keeps in memory until the hub takes it.
    std::size_t cost() const;

    // Nothing for a line to be dropped: no name and body, or an agent's line that is no event.
    // `tooLarge`, when given, tells whether an agent's line was dropped for nesting too deep or
    // holding too many values (AgentEvent::withinLimits), a runaway hook's rather than a stray.
    static std::optional<AgentRequest> read(std::string_view line, bool* tooLarge = nullptr);
};

} // namespace kivro
