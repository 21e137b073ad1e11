#include "AIClientFixture.h"
#include "Kivro/Base/SettingKeys.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/Routines.h"

namespace kivro {
namespace {

using Answer = test::FakeAIServer::Answer;
using Kind = ChatModel::Message::Kind;

class RoutinesTest : public test::AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        now = at(10, 0);
    }

    static TimePoint at(int hour, int minute, int second = 0) {
        return *Calendar("UTC").date(2026, 3, 10, hour, minute, second);
    }

    std::unique_ptr<Routines> make() {
        Routines::Environment env;
        env.now = [this] { return now; };
        env.calendar = [] { return Calendar("UTC"); };
        env.settings = settings.get();
        env.chat = &chat;
        env.hud = &hud;
        env.ai = [this]() -> AIClient& { return *client; };
        env.screenLocked = [this] {
            ++lockAsks;
            return locked;
        };
        env.pet = [this](const MascotSignal& s) { petSignals.push_back(s); };
        env.sessions = [this] { return sessions; };
        env.events = [this] { return events; };
        env.findPerson = [this](const std::string& name) -> std::optional<EntitySummary> {
            for (const auto& p : people) {
                if (p.name == name)
                    return p;
            }
            return std::nullopt;
        };
        env.context = [] { return nlohmann::json{{"now", "x"}}; };
        env.sources = &sources;
        return std::make_unique<Routines>(std::move(env));
    }

    void briefAnswers(int count) {
        for (int i = 0; i < count; ++i)
            server.script("/v1/brief", Answer::events({test::delta("  Your day.  "), test::doneEvent()}));
    }

    std::size_t briefRequests() { return server.requests("/v1/brief").size(); }

    std::vector<QString> notes() const {
        std::vector<QString> out;
        for (const auto& m : chat.messages()) {
            if (m.kind == Kind::note)
                out.push_back(m.text);
        }
        return out;
    }

    AgentSession waitingSession(const std::string& id, double secondsAgo) {
        AgentSession s;
        s.id = id;
        s.cwd = "/src/kivro";
        s.state = {AgentSession::State::Waiting{"Permission to use Bash"}};
        s.updated = now - std::chrono::duration<double>(secondsAgo);
        return s;
    }

    CalendarEvent meeting(const QString& id, double inSeconds, QStringList attendees = {}) {
        CalendarEvent e;
        e.id = id;
        e.title = "Sync";
        e.start = now + std::chrono::duration<double>(inSeconds);
        e.end = e.start + std::chrono::duration<double>(1800);
        e.attendees = std::move(attendees);
        return e;
    }

    TimePoint now;
    bool locked = false;
    int lockAsks = 0;
    ChatModel chat;
    HUDModel hud;
    ChatSources sources;
    std::vector<MascotSignal> petSignals;
    std::vector<AgentSession> sessions;
    std::vector<CalendarEvent> events;
    std::vector<EntitySummary> people;
};

TEST_F(RoutinesTest, AMorningBriefAfterSleepRunsAtTheFirstTickButNotAfterNoon) {
    registerOrFail();
    settings->set(Keys::briefEvening, false);
    briefAnswers(1);
    auto routines = make();
    now = at(11, 30);
    routines->tick();
    ASSERT_TRUE(waitFor([&] { return !routines->isRunning(BriefKind::morning); }));
    EXPECT_EQ(briefRequests(), 1u);
    ASSERT_FALSE(chat.messages().empty());
    EXPECT_EQ(chat.messages().back().kind, Kind::brief);
    EXPECT_EQ(chat.messages().back().text, "Your day.");
    EXPECT_EQ(hud.current()->symbol, "sun.horizon.fill");
    auto body = nlohmann::json::parse(server.requests("/v1/brief").front().body);
    EXPECT_EQ(body["kind"], "morning");
    EXPECT_EQ(body["context"]["todos"], nlohmann::json::array());

    settings->remove(Keys::briefLastMorning);
    now = at(12, 15);
    routines->tick();
    EXPECT_FALSE(routines->isRunning(BriefKind::morning));
    EXPECT_EQ(briefRequests(), 1u);
}

TEST_F(RoutinesTest, ABriefAskedInTheChatCountsForTheDay) {
    registerOrFail();
    settings->set(Keys::briefEvening, false);
    briefAnswers(3);
    auto routines = make();
    now = at(8, 30);
    routines->runBrief(BriefKind::morning);
    ASSERT_TRUE(waitFor([&] { return !routines->isRunning(BriefKind::morning); }));
    now = at(8, 31);
    routines->tick();
    EXPECT_EQ(briefRequests(), 1u);

    settings->remove(Keys::briefLastMorning);
    now = at(7, 30);
    routines->runBrief(BriefKind::morning);
    ASSERT_TRUE(waitFor([&] { return !routines->isRunning(BriefKind::morning); }));
    now = at(8, 0);
    routines->tick();
    ASSERT_TRUE(waitFor([&] { return !routines->isRunning(BriefKind::morning); }));
    EXPECT_EQ(briefRequests(), 3u);
}

TEST_F(RoutinesTest, WithAIOffTheChatHearsSoAndTheScheduleIsSilent) {
    auto routines = make();
    now = at(8, 5);
    routines->tick();
    EXPECT_TRUE(chat.messages().empty());
    routines->runBrief(BriefKind::morning);
    ASSERT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.messages()[0].text, "Turn on AI in Settings for briefs.");
}

TEST_F(RoutinesTest, AFailedBriefLeavesANote) {
    registerOrFail();
    server.script("/v1/brief", Answer::json(500, {{"message", "Down"}}));
    auto routines = make();
    routines->runBrief(BriefKind::evening);
    ASSERT_TRUE(waitFor([&] { return !routines->isRunning(BriefKind::evening); }));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_TRUE(notes()[0].startsWith("Evening wrap didn't arrive: ")) << notes()[0].toStdString();
    EXPECT_EQ(petSignals.back(), MascotSignal::assistantBusy(false));
}

TEST_F(RoutinesTest, LockedMeansNothing) {
    registerOrFail();
    auto routines = make();
    locked = true;
    now = at(8, 5);
    sessions = {waitingSession("a", 600)};
    events = {meeting("m@1.0", 600)};
    routines->tick();
    EXPECT_FALSE(routines->isRunning(BriefKind::morning));
    EXPECT_TRUE(chat.messages().empty());
}

// Asking whether the screen is locked costs the desktop a round trip: only a minute with
// something to show asks.
TEST_F(RoutinesTest, TheLockIsAskedOnlyWhenABriefIsDueOrNudgesAreOn) {
    struct Case {
        const char* name;
        bool ai;
        bool briefDone;
        bool nudges;
        bool asks;
    };
    const Case cases[] = {
        {"AI off, nudges off", false, false, false, false},
        {"AI off, nudges on", false, false, true, true},
        {"brief due, nudges off", true, false, false, true},
        {"brief done today, nudges off", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->remove(Keys::briefLastMorning);
        settings->set(Keys::briefEvening, false);
        settings->set(Keys::nudgesEnabled, c.nudges);
        if (c.ai && !client->installID())
            registerOrFail();
        now = at(8, 5);
        if (c.briefDone)
            settings->set(Keys::briefLastMorning, at(8, 1));
        locked = true;
        lockAsks = 0;
        auto routines = make();
        routines->tick();
        EXPECT_EQ(lockAsks > 0, c.asks);
        EXPECT_FALSE(routines->isRunning(BriefKind::morning));
    }
}

TEST_F(RoutinesTest, AnAgentWaitingOverFiveMinutesIsNudgedOnce) {
    auto routines = make();
    sessions = {waitingSession("a", 240)};
    routines->tick();
    EXPECT_TRUE(notes().empty());
    sessions = {waitingSession("a", 301)};
    routines->tick();
    routines->tick();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0], "kivro has been waiting 5 minutes: permission to use bash");
    EXPECT_EQ(hud.current()->label, notes()[0]) << "the notch elides what does not fit";
    EXPECT_EQ(routines->policy().count, 1);
    EXPECT_TRUE(settings->value(Keys::nudgePolicy).has_value());
}

TEST_F(RoutinesTest, FocusHoldsTheAgentNudgeButNotTheMeetings) {
    sources.focus = [] { return ChatSources::Focus{true, true, 0}; };
    auto routines = make();
    sessions = {waitingSession("a", 400)};
    events = {meeting("m@1.0", 14 * 60)};
    routines->tick();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_TRUE(notes()[0].startsWith("Sync starts at ")) << notes()[0].toStdString();
}

TEST_F(RoutinesTest, QuietModeShowsNoNudge) {
    settings->set(Keys::petQuiet, true);
    auto routines = make();
    sessions = {waitingSession("a", 400)};
    events = {meeting("m@1.0", 60)};
    routines->tick();
    EXPECT_TRUE(notes().empty());
}

TEST_F(RoutinesTest, AFourthNudgeOfTheDayIsRefused) {
    auto routines = make();
    sessions = {waitingSession("a", 400), waitingSession("b", 400), waitingSession("c", 400)};
    routines->tick();
    EXPECT_EQ(notes().size(), 3u);
    sessions.clear();
    events = {meeting("new@1.0", 120)};
    routines->tick();
    EXPECT_EQ(notes().size(), 3u);
}

TEST_F(RoutinesTest, APreMeetingBriefNamesThreePeopleAndTwoToDosEach) {
    for (const char* name : {"Ada", "Bo", "Cy", "Di"}) {
        EntitySummary p;
        p.name = name;
        people.push_back(p);
    }
    people[0].role = "CTO";
    people[0].lastSeen = now - std::chrono::duration<double>(86400);
    people[0].apps = {"Slack"};
    people[1].org = "Acme";
    sources.openTodos = [] {
        return std::vector<ChatSources::Todo>{{"Send deck", false, std::nullopt, {"ada"}},
                                              {"Book room", false, std::nullopt, {"Ada"}},
                                              {"Third", false, std::nullopt, {"Ada"}}};
    };
    auto routines = make();
    events = {meeting("m@1.0", 600, {"Nobody", "Ada", "Bo", "Cy", "Di"})};
    routines->tick();
    ASSERT_EQ(notes().size(), 2u); // the brief, then the meeting nudge
    EXPECT_EQ(notes()[0], "Before Sync: Ada, CTO. Last talked yesterday on Slack. Open: Send deck; Book room"
                          " \u00b7 Bo at Acme \u00b7 Cy");
}

TEST_F(RoutinesTest, OnlyTheFirstEventCounts) {
    auto routines = make();
    events = {meeting("running@1.0", -3 * 3600.0, {"Ada"}), meeting("next@2.0", 120)};
    routines->tick();
    EXPECT_TRUE(notes().empty());
}

} // namespace
} // namespace kivro
