#pragma once

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Agents/AgentLine.h"
#include "KivroCore/Agents/AgentTracker.h"

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace kivro::fuzz {

// One input as several lines (split at newlines), each read as the socket's worker reads a line
// and folded into one tracker. Aborts when the tracker breaks its promises.
inline void replayAgentLine(std::string_view input) {
    AgentTracker tracker;
    TimePoint now = dates::fromUnixSeconds(1.8e9);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        bool tooLarge = false;
        const auto request = AgentRequest::read(line, &tooLarge);
        if (tooLarge && (request || !AgentLine::split(line)))
            std::abort();
        if (!request)
            continue;
        (void)request->wantsReply();
        if (request->cost() < request->body.size())
            std::abort();
        const auto& event = request->event;
        if (!event) {
            if (agentSourceFromString(request->name))
                std::abort();
            continue;
        }
        if (event->sessionID.empty())
            std::abort();
        (void)event->wantsApproval();
        tracker.apply(*event, now, std::string("host"));
        now += std::chrono::seconds(7);
        std::set<std::string> ids;
        for (const AgentSession& s : tracker.sessions()) {
            if (!ids.insert(s.id).second)
                std::abort();
            (void)s.project();
        }
        if (tracker.sessions().size() > AgentTracker::maxSessions)
            std::abort();
        (void)tracker.activity();
    }
    tracker.expire(now + std::chrono::seconds(1201));
}

} // namespace kivro::fuzz
