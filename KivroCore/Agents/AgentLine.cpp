#include "KivroCore/Agents/AgentLine.h"

namespace kivro {

std::optional<AgentLine> AgentLine::split(std::string_view line) {
    const std::size_t start = line.find_first_not_of('\t');
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos || tab + 1 >= line.size())
        return std::nullopt;
    return AgentLine{line.substr(start, tab - start), line.substr(tab + 1)};
}

bool AgentRequest::wantsReply() const {
    if (!event)
        return true;
    return event->kind.is<AgentEvent::Kind::PermissionRequest>() && event->wantsApproval();
}

std::size_t AgentRequest::cost() const {
    std::size_t bytes = sizeof(AgentRequest) + name.size() + body.size();
    if (event) {
        bytes += event->sessionID.size() + event->cwd.value_or("").size() +
                 event->permissionMode.value_or("").size();
        if (const auto* done = event->kind.as<AgentEvent::Kind::TurnDone>())
            bytes += done->message.value_or("").size();
        else if (const auto* request = event->kind.as<AgentEvent::Kind::PermissionRequest>())
            bytes += request->tool.size() + request->detail.value_or("").size();
        else if (const auto* tool = event->kind.as<AgentEvent::Kind::ToolUse>())
            bytes += tool->tool.size();
    }
    return bytes;
}

std::optional<AgentRequest> AgentRequest::read(std::string_view line, bool* tooLarge) {
    if (tooLarge)
        *tooLarge = false;
    const std::optional<AgentLine> split = AgentLine::split(line);
    if (!split)
        return std::nullopt;
    AgentRequest request;
    request.name = std::string(split->name);
    if (const auto source = agentSourceFromString(split->name)) {
        if (!AgentEvent::withinLimits(split->body)) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        request.event = AgentEvent::parse(*source, split->body);
        if (!request.event)
            return std::nullopt;
    } else {
        request.body = std::string(split->body);
    }
    return request;
}

} // namespace kivro
