#include "KivroCore/Agents/AgentTracker.h"

#include <algorithm>
#include <type_traits>

namespace kivro {

namespace {

double secondsBetween(TimePoint from, TimePoint to) {
    return (to - from).count();
}

template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
// Spelt out for compilers without deduction for aggregates (clang before 17).
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

const AgentSession* AgentTracker::session(std::string_view id) const {
    auto it = std::ranges::find(m_sessions, id, &AgentSession::id);
    return it == m_sessions.end() ? nullptr : &*it;
}

AgentActivity AgentTracker::activity() const {
    bool thinking = false;
    for (const auto& s : m_sessions) {
        if (const auto* working = s.state.as<AgentSession::State::Working>()) {
            if (working->tool)
                return AgentActivity::coding;
            thinking = true;
        }
    }
    return thinking ? AgentActivity::thinking : AgentActivity::idle;
}

AgentTracker::Effect AgentTracker::apply(const AgentEvent& event, TimePoint now,
                                         std::optional<std::string> hostApp) {
    using K = AgentEvent::Kind;
    using S = AgentSession::State;

    if (event.kind.is<K::SessionEnd>()) {
        std::erase_if(m_sessions, [&](const AgentSession& s) { return s.id == event.sessionID; });
        return Effect{Effect::None{}};
    }

    AgentSession session;
    if (const AgentSession* existing = this->session(event.sessionID)) {
        session = *existing;
    } else {
        session.id = event.sessionID;
        session.source = event.source;
        session.cwd = event.cwd;
        session.state = S{S::Idle{}};
        session.updated = now;
        session.started = now;
    }
    std::erase_if(m_sessions, [&](const AgentSession& s) { return s.id == event.sessionID; });

    const S previous = session.state;
    const TimePoint previousUpdated = session.updated;
    const bool wasWorking = previous.is<S::Working>();
    session.updated = now;
    if (event.source == AgentEvent::Source::grok)
        session.source = AgentEvent::Source::grok;
    if (event.cwd)
        session.cwd = event.cwd;

    Effect effect{Effect::None{}};
    auto startedWorking = [&] {
        return wasWorking ? Effect{Effect::None{}} : Effect{Effect::StartedWorking{}};
    };
    std::visit(Overloaded{
                   [&](const K::ToolUse& k) {
                       session.state = S{S::Working{k.tool}};
                       effect = startedWorking();
                   },
                   [&](const K::PermissionRequest& k) {
                       std::string text = "Wants to use " + k.tool;
                       session.state = S{S::Waiting{text}};
                       effect = Effect{Effect::NeedsYou{text}};
                   },
                   [&](const K::NeedsInput& k) {
                       if (previous.is<S::Waiting>())
                           return;
                       session.state = S{S::Waiting{k.text}};
                       effect = Effect{Effect::NeedsYou{k.text}};
                   },
                   [&](const K::TurnDone& k) {
                       if (previous.is<S::Done>() && secondsBetween(previousUpdated, now) < duplicateDone)
                           return;
                       session.state = S{S::Done{k.message}};
                       effect = Effect{Effect::Done{k.message}};
                   },
                   [&](const K::SessionStart&) { session.state = S{S::Idle{}}; },
                   [&](const K::PromptSubmitted&) {
                       session.state = S{S::Working{}};
                       if (hostApp)
                           session.hostApp = std::move(hostApp);
                       effect = startedWorking();
                   },
                   [&](const K::ToolFinished&) { session.state = S{S::Working{}}; },
                   [&](const K::TurnAborted&) { session.state = S{S::Idle{}}; },
                   [&](const K::SessionEnd&) {},
               },
               event.kind.value);

    m_sessions.insert(m_sessions.begin(), std::move(session));
    if (m_sessions.size() > maxSessions)
        m_sessions.resize(maxSessions);
    return effect;
}

void AgentTracker::resolveWaiting(std::string_view id, TimePoint now) {
    auto it = std::ranges::find(m_sessions, id, &AgentSession::id);
    if (it == m_sessions.end() || !it->state.is<AgentSession::State::Waiting>())
        return;
    it->state = AgentSession::State{AgentSession::State::Working{}};
    it->updated = now;
}

void AgentTracker::expire(TimePoint now) {
    using S = AgentSession::State;
    for (auto& s : m_sessions) {
        if (s.isWorking() && secondsBetween(s.updated, now) > staleWorking)
            s.state = S{S::Idle{}};
    }
    std::erase_if(m_sessions, [&](const AgentSession& s) {
        return (s.state.is<S::Done>() || s.state.is<S::Idle>()) &&
               secondsBetween(s.updated, now) > forgetDone;
    });
}

} // namespace kivro
