#include "Kivro/Chat/ChatContext.h"

#include <gtest/gtest.h>

namespace kivro {
namespace {

TEST(ChatContext, TheEmptyCase) {
    ChatContext::Inputs in;
    in.now = dates::fromUnixSeconds(1773133200);
    in.timeZone = "UTC";
    auto json = ChatContext::build(in);
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["now"], "2026-03-10T09:00:00Z");
    EXPECT_EQ(json["timezone"], "UTC");
    for (const char* key : {"calendar", "reminders", "agents"})
        EXPECT_EQ(json[key], nlohmann::json::array()) << key;
    EXPECT_EQ(json["focus"], (nlohmann::json{{"running", false}, {"completedToday", 0}}));
}

TEST(ChatContext, CapsCutsAndStates) {
    ChatContext::Inputs in;
    in.now = dates::fromUnixSeconds(1773133200);
    in.timeZone = "Europe/Berlin";
    for (int i = 0; i < 10; ++i) {
        CalendarEvent e;
        e.title = QString(100, QChar(u'é'));
        e.start = in.now;
        e.end = in.now;
        in.events.push_back(e);
    }
    for (int i = 0; i < 15; ++i) {
        in.reminders.emplace_back(Reminder::newID(), std::string(200, 'r'), in.now);
    }
    const AgentSession::State states[] = {{AgentSession::State::Waiting{"Bash permission"}},
                                          {AgentSession::State::Done{}},
                                          {AgentSession::State::Working{}},
                                          {AgentSession::State::Idle{}}};
    for (int i = 0; i < 8; ++i) {
        AgentSession s;
        s.id = std::to_string(i);
        s.cwd = "/home/u/project" + std::to_string(i);
        s.state = states[i % 4];
        in.sessions.push_back(s);
    }
    in.focus = {true, true, 3};
    auto json = ChatContext::build(in);
    EXPECT_EQ(json["calendar"].size(), 8u);
    EXPECT_EQ(json["reminders"].size(), 10u);
    EXPECT_EQ(json["agents"].size(), 6u);
    EXPECT_EQ(json["calendar"][0]["title"], QString(80, QChar(u'é')).toStdString());
    EXPECT_EQ(json["calendar"][0]["start"], "2026-03-10T10:00:00+01:00");
    EXPECT_EQ(json["reminders"][0]["text"], std::string(120, 'r'));
    EXPECT_EQ(json["agents"][0],
              (nlohmann::json{{"project", "project0"}, {"state", "waiting for you: Bash permission"}}));
    EXPECT_EQ(json["agents"][1]["state"], "finished");
    EXPECT_EQ(json["agents"][2]["state"], "working");
    EXPECT_EQ(json["agents"][3]["state"], "idle");
    EXPECT_EQ(json["focus"], (nlohmann::json{{"running", true}, {"completedToday", 3}}));
    EXPECT_EQ(json["now"], "2026-03-10T10:00:00+01:00");
}

} // namespace
} // namespace kivro
