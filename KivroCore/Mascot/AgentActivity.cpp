#include "KivroCore/Mascot/AgentActivity.h"

namespace kivro {

std::string_view toString(AgentActivity activity) {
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

std::optional<AgentActivity> agentActivityFromString(std::string_view text) {
    for (AgentActivity a : {AgentActivity::idle, AgentActivity::thinking, AgentActivity::coding})
        if (toString(a) == text)
            return a;
    return std::nullopt;
}

} // namespace kivro
