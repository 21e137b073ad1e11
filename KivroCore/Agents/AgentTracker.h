#pragma once

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Agents/AgentSession.h"
#include "KivroCore/Mascot/AgentActivity.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivro {

// The coding-agent sessions that report through the hooks, most recently touched first. A plain
// value without a clock: every change is given the time. Its owner serialises all use.
class AgentTracker final {
public:
    // What the user should hear about one event.
    struct Effect {
        struct NeedsYou {
            std::string text;
            bool operator==(const NeedsYou&) const = default;
        };
        struct Done {
            std::optional<std::string> message;
            bool operator==(const Done&) const = default;
        };
        struct None {
            bool operator==(const None&) const = default;
        };
        struct StartedWorking {
            bool operator==(const StartedWorking&) const = default;
        };

        std::variant<NeedsYou, Done, None, StartedWorking> value;

        template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
        template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
        bool operator==(const Effect&) const = default;
    };

    static constexpr double staleWorking = 600;
    static constexpr double forgetDone = 1200;
    static constexpr double duplicateDone = 5;
    // Hooks are outside input: a flood of made-up session ids must not grow the list without end.
    static constexpr std::size_t maxSessions = 64;

    const std::vector<AgentSession>& sessions() const { return m_sessions; }
    const AgentSession* session(std::string_view id) const;

    AgentActivity activity() const;

    Effect apply(const AgentEvent& event, TimePoint now, std::optional<std::string> hostApp);
    void resolveWaiting(std::string_view id, TimePoint now);
    void expire(TimePoint now);

    bool operator==(const AgentTracker&) const = default;

private:
    std::vector<AgentSession> m_sessions;
};

} // namespace kivro
