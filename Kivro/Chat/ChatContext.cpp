#include "Kivro/Chat/ChatContext.h"

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Text/Unicode.h"

namespace kivro {

nlohmann::json ChatContext::build(const Inputs& in) {
    using Json = nlohmann::json;
    const Calendar calendar(in.timeZone);
    auto stamp = [&](TimePoint t) { return calendar.isoTimestamp(t); };

    Json events = Json::array();
    for (std::size_t i = 0; i < in.events.size() && i < kEvents; ++i) {
        const CalendarEvent& e = in.events[i];
        events.push_back({{"title", text::characterPrefix(e.title.toStdString(), kTitleLength)},
                          {"start", stamp(e.start)},
                          {"end", stamp(e.end)}});
    }
    Json reminders = Json::array();
    for (std::size_t i = 0; i < in.reminders.size() && i < kReminders; ++i) {
        reminders.push_back({{"text", text::characterPrefix(in.reminders[i].text, kReminderLength)},
                             {"due", stamp(in.reminders[i].due)}});
    }
    Json agents = Json::array();
    for (std::size_t i = 0; i < in.sessions.size() && i < kAgents; ++i) {
        const AgentSession& s = in.sessions[i];
        std::string state = "idle";
        if (s.state.is<AgentSession::State::Working>())
            state = "working";
        else if (const auto* waiting = s.state.as<AgentSession::State::Waiting>())
            state = "waiting for you: " + waiting->text;
        else if (s.state.is<AgentSession::State::Done>())
            state = "finished";
        agents.push_back({{"project", s.project()}, {"state", state}});
    }
    return Json{{"now", stamp(in.now)},
                {"timezone", calendar.timeZoneId()},
                {"calendar", std::move(events)},
                {"reminders", std::move(reminders)},
                {"agents", std::move(agents)},
                {"focus", {{"running", in.focus.counting}, {"completedToday", in.focus.completedToday}}}};
}

} // namespace kivro
