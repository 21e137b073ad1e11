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

} // namespace kivro
