#pragma once

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Support/Dates.h"

#include <optional>
#include <string>
#include <variant>

namespace kivro {

// One coding-agent session as the hooks report it.
struct AgentSession {
    struct State {
        struct Working {
            std::optional<std::string> tool;
            bool operator==(const Working&) const = default;
        };
        struct Waiting {
            std::string text;
            bool operator==(const Waiting&) const = default;
        };
        struct Done {
            std::optional<std::string> message;
            bool operator==(const Done&) const = default;
        };
        struct Idle {
            bool operator==(const Idle&) const = default;
        };

        std::variant<Working, Waiting, Done, Idle> value;

        template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
        template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
        bool operator==(const State&) const = default;
    };

    std::string id;
    AgentEvent::Source source = AgentEvent::Source::claude;
    std::optional<std::string> cwd;
    State state{State::Idle{}};
    TimePoint updated;
    TimePoint started;
    std::optional<std::string> hostApp;

    bool operator==(const AgentSession&) const = default;

    // The working folder's own name, else the agent's display name.
    std::string project() const;
    bool isWorking() const { return state.is<State::Working>(); }
};

} // namespace kivro
