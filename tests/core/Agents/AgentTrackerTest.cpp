#include "KivroCore/Agents/AgentTracker.h"

#include <gtest/gtest.h>

using namespace kivro;
using Source = AgentEvent::Source;
using K = AgentEvent::Kind;
using S = AgentSession::State;
using E = AgentTracker::Effect;

namespace {

const TimePoint t0 = dates::fromUnixSeconds(1'700'000'000);

TimePoint at(double seconds) {
    return t0 + std::chrono::duration<double>(seconds);
}

AgentEvent ev(std::string id, K kind, Source source = Source::claude,
              std::optional<std::string> cwd = "/w/proj") {
    return AgentEvent{source, std::move(id), std::move(cwd), std::move(kind), std::nullopt};
}

} // namespace

TEST(AgentTracker, FoldsEventsIntoStatesAndEffects) {
    AgentTracker t;
    EXPECT_EQ(t.apply(ev("a", K{K::TurnDone{"hi"}}), at(0), std::nullopt), E{E::Done{"hi"}});
    EXPECT_EQ(t.apply(ev("a", K{K::PromptSubmitted{}}), at(1), "org.gnome.Terminal"), E{E::StartedWorking{}});
    EXPECT_EQ(t.apply(ev("a", K{K::ToolUse{"Bash"}}), at(2), std::nullopt), E{E::None{}});
    EXPECT_EQ(t.sessions()[0].state, S{S::Working{"Bash"}});
    EXPECT_EQ(t.apply(ev("a", K{K::ToolFinished{}}), at(3), std::nullopt), E{E::None{}});
    EXPECT_EQ(t.sessions()[0].state, S{S::Working{}});
    EXPECT_EQ(t.apply(ev("a", K{K::PermissionRequest{"Edit", "x.txt"}}), at(4), std::nullopt),
              E{E::NeedsYou{"Wants to use Edit"}});
    // Waiting already: the question keeps the first reason.
    EXPECT_EQ(t.apply(ev("a", K{K::NeedsInput{"Needs your permission"}}), at(5), std::nullopt), E{E::None{}});
    EXPECT_EQ(t.sessions()[0].state, S{S::Waiting{"Wants to use Edit"}});
    EXPECT_EQ(t.apply(ev("a", K{K::PromptSubmitted{}}), at(6), std::nullopt), E{E::StartedWorking{}});
    EXPECT_EQ(t.sessions()[0].hostApp, "org.gnome.Terminal"); // no host given: the old one stays
    EXPECT_EQ(t.apply(ev("a", K{K::TurnAborted{}}), at(7), std::nullopt), E{E::None{}});
    EXPECT_EQ(t.sessions()[0].state, S{S::Idle{}});
    EXPECT_EQ(t.sessions()[0].started, at(0));
    EXPECT_EQ(t.sessions()[0].updated, at(7));
}

TEST(AgentTracker, SuppressesADuplicateFinishWithinFiveSeconds) {
    AgentTracker t;
    t.apply(ev("a", K{K::TurnDone{"one"}}), at(0), std::nullopt);
    t.apply(ev("b", K{K::SessionStart{}}), at(1), std::nullopt);
    EXPECT_EQ(t.apply(ev("a", K{K::TurnDone{"two"}}), at(3), std::nullopt), E{E::None{}});
    EXPECT_EQ(t.sessions()[0].id, "a"); // moved to the front all the same
    EXPECT_EQ(t.sessions()[0].updated, at(3));
    EXPECT_EQ(t.sessions()[0].state, S{S::Done{"one"}});
    EXPECT_EQ(t.apply(ev("a", K{K::TurnDone{"three"}}), at(8), std::nullopt), E{E::Done{"three"}});
}

TEST(AgentTracker, SessionEndRemovesOnlyKnownSessions) {
    AgentTracker t;
    EXPECT_EQ(t.apply(ev("x", K{K::SessionEnd{}}), at(0), std::nullopt), E{E::None{}});
    EXPECT_TRUE(t.sessions().empty());
    t.apply(ev("a", K{K::SessionStart{}}), at(0), std::nullopt);
    t.apply(ev("b", K{K::SessionStart{}}), at(0), std::nullopt);
    t.apply(ev("a", K{K::SessionEnd{}}), at(1), std::nullopt);
    ASSERT_EQ(t.sessions().size(), 1u);
    EXPECT_EQ(t.sessions()[0].id, "b");
}

TEST(AgentTracker, GrokStaysGrokAndFolderFollowsEvents) {
    AgentTracker t;
    t.apply(ev("a", K{K::SessionStart{}}, Source::claude, "/w/one/"), at(0), std::nullopt);
    EXPECT_EQ(t.sessions()[0].project(), "one");
    t.apply(ev("a", K{K::SessionStart{}}, Source::grok, std::nullopt), at(1), std::nullopt);
    t.apply(ev("a", K{K::SessionStart{}}, Source::claude, "/w/two"), at(2), std::nullopt);
    EXPECT_EQ(t.sessions()[0].source, Source::grok);
    EXPECT_EQ(t.sessions()[0].project(), "two");
    t.apply(ev("b", K{K::SessionStart{}}, Source::codex, std::nullopt), at(3), std::nullopt);
    EXPECT_EQ(t.sessions()[0].project(), "Codex");
}

TEST(AgentTracker, ExpiresStaleWorkAndForgetsOldSessions) {
    AgentTracker t;
    t.apply(ev("w", K{K::ToolUse{"Bash"}}), at(0), std::nullopt);
    t.apply(ev("q", K{K::PermissionRequest{"Bash", std::nullopt}}), at(0), std::nullopt);
    t.apply(ev("d", K{K::TurnDone{std::nullopt}}), at(0), std::nullopt);
    t.expire(at(600));
    EXPECT_TRUE(t.session("w")->isWorking()); // exactly 600 s is not stale yet
    t.expire(at(600.5));
    EXPECT_EQ(t.session("w")->state, S{S::Idle{}});
    EXPECT_EQ(t.session("w")->updated, at(0));
    t.expire(at(1200));
    EXPECT_EQ(t.sessions().size(), 3u);
    t.expire(at(1201));
    ASSERT_EQ(t.sessions().size(), 1u);
    EXPECT_EQ(t.sessions()[0].id, "q"); // waiting sessions never expire
}

TEST(AgentTracker, ResolvesOnlyWaitingSessionsInPlace) {
    AgentTracker t;
    t.apply(ev("q", K{K::PermissionRequest{"Bash", std::nullopt}}), at(0), std::nullopt);
    t.apply(ev("d", K{K::TurnDone{std::nullopt}}), at(1), std::nullopt);
    AgentTracker before = t;
    t.resolveWaiting("d", at(2));
    t.resolveWaiting("missing", at(2));
    EXPECT_EQ(t, before);
    t.resolveWaiting("q", at(3));
    EXPECT_EQ(t.sessions()[1].id, "q");
    EXPECT_EQ(t.sessions()[1].state, S{S::Working{}});
    EXPECT_EQ(t.sessions()[1].updated, at(3));
}

TEST(AgentTracker, ReportsActivity) {
    AgentTracker t;
    EXPECT_EQ(t.activity(), AgentActivity::idle);
    t.apply(ev("a", K{K::PromptSubmitted{}}), at(0), std::nullopt);
    EXPECT_EQ(t.activity(), AgentActivity::thinking);
    t.apply(ev("b", K{K::ToolUse{"Bash"}}), at(0), std::nullopt);
    EXPECT_EQ(t.activity(), AgentActivity::coding);
    t.apply(ev("a", K{K::TurnDone{std::nullopt}}), at(1), std::nullopt);
    t.apply(ev("b", K{K::TurnDone{std::nullopt}}), at(1), std::nullopt);
    EXPECT_EQ(t.activity(), AgentActivity::idle);
}

TEST(AgentTracker, KeepsAtMostTheCapOfSessionsDroppingTheStalest) {
    AgentTracker t;
    for (std::size_t i = 0; i < AgentTracker::maxSessions + 10; ++i)
        t.apply(ev("s" + std::to_string(i), K{K::SessionStart{}}), at(static_cast<double>(i)), std::nullopt);
    ASSERT_EQ(t.sessions().size(), AgentTracker::maxSessions);
    EXPECT_EQ(t.sessions().front().id, "s" + std::to_string(AgentTracker::maxSessions + 9));
    EXPECT_FALSE(t.session("s0"));
    EXPECT_TRUE(t.session("s10"));
}
