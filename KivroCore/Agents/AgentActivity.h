#pragma once

#include <optional>
#include <string_view>

namespace kivro {

// What the coding agents are doing overall, as the pet hears it.
enum class AgentActivity { idle, thinking, coding };

inline std::string_view toString(AgentActivity activity) {
    switch (activity) {
    case AgentActivity::idle:
        return "idle";
    case AgentActivity::thinking:
        return "thinking";
    case AgentActivity::coding:
        return "coding";
    }
    return "idle";
}

inline std::optional<AgentActivity> agentActivityFromString(std::string_view raw) {
    for (auto activity : {AgentActivity::idle, AgentActivity::thinking, AgentActivity::coding}) {
        if (toString(activity) == raw)
            return activity;
    }
    return std::nullopt;
}

} // namespace kivro
