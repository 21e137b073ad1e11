// One line from the agent socket, as any local program may send it: parsed as each agent's hook
// event, and what parses is applied to a session tracker.
#include "FuzzCheck.h"

#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Agents/AgentTracker.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    auto line = fuzz::text(data, size);
    AgentTracker tracker;
    auto now = dates::fromUnixSeconds(1'789'390'800);
    for (auto source : AgentEvent::allSources) {
        auto event = AgentEvent::parse(source, line);
        if (!event)
            continue;
        (void)event->wantsApproval();
        tracker.apply(*event, now, std::nullopt);
        tracker.expire(now + std::chrono::hours(1));
    }
    (void)tracker.activity();
    return 0;
}
