#include "Kivro/Agents/AgentHub.h"

#include "Kivro/Agents/AgentSocketServer.h"
#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/Sounds.h"
#include "Kivro/Platform/WindowSystem.h"
#include "KivroCore/Agents/AgentLine.h"
#include "KivroCore/Text/Unicode.h"

#include <QLoggingCategory>
#include <QPointer>

#include <utility>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcAgents, "com.nelu.kivro.agents")

// A short, gentle alert of the desktop's sound theme.
constexpr const char* kPromptSound = "message-new-instant";

} // namespace

std::string AgentHub::socketPath() {
    return (Platform::productPaths().productFolder() / "agent.sock").string();
}

void AgentHub::setNotch(NotchHost& notch) {
    m_surroundings.openAgentsTab = [&notch] { notch.open(NotchTab::agents, false); };
    m_surroundings.collapseNotch = [&notch] { notch.collapseAll(); };
}

AgentHub::Surroundings AgentHub::defaultSurroundings() {
    Surroundings s;
    s.frontmostApp = []() -> std::optional<std::string> {
        WindowSystem& windows = Platform::windowSystem();
        if (auto active = windows.activeWindow())
            return windows.appIdOf(*active);
        return std::nullopt;
    };
    s.now = [] { return dates::now(); };
    return s;
}

AgentHub::AgentHub(Settings& settings, HUDModel& hud, NotchStatus& status, std::string socketPath,
                   Surroundings surroundings, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_status(status),
      m_socketPath(std::move(socketPath)), m_surroundings(std::move(surroundings)) {
    connect(this, &AgentHub::trackerChanged, this, &AgentHub::showStatus);
    connect(this, &AgentHub::pendingChanged, this, &AgentHub::showStatus);
    showStatus();
}

void AgentHub::showStatus() {
    m_status.setAgentsWaiting(anyWaiting());
    m_status.setAgentsWorking(
        static_cast<int>(std::ranges::count_if(m_tracker.sessions(), &AgentSession::isWorking)));
}

AgentHub::~AgentHub() {
    for (const PermissionPrompt& prompt : m_pending)
        prompt.reply->close();
    if (m_server)
        m_server->stop();
}

void AgentHub::start() {
    if (m_server)
        return;
    // A hub that failed to start and is started again must not link twice.
    if (m_surroundings.linkAIApps && !std::exchange(m_linkedAIApps, true))
        m_surroundings.linkAIApps();
    QPointer<AgentHub> self(this);
    auto server = std::make_unique<AgentSocketServer>(
        m_socketPath, [self](AgentRequest request, std::shared_ptr<AgentReply> reply) {
            if (!self) {
                reply->close();
                return;
            }
            if (!self->m_slice)
                self->m_slice = Slice{self->m_tracker.activity()};
            self->receive(std::move(request), std::move(reply));
        });
    server->setSettled([self] {
        if (self)
            self->settle();
    });
    std::optional<SaveFailure> failure;
    try {
        server->start();
    } catch (const std::system_error& e) {
        failure = SaveFailure::fromErrno(e.code().value(), e.what());
    } catch (const std::exception& e) {
        failure = SaveFailure{SaveFailure::Kind::other, e.what()};
    }
    if (failure) {
        // Logged when it first fails, or fails otherwise, not at every try.
        if (!m_socketFailure || m_socketFailure->detail != failure->detail)
            qCWarning(lcAgents).noquote()
                << "Kivro: agent socket failed:" << QString::fromStdString(failure->detail);
        m_socketFailure = std::move(failure);
        emit listeningChanged();
        // The folder may take writes again (a disk remounted, space freed): coding agents and AI
        // apps reach the app again without a restart.
        m_retrySocket = Platform::clock().schedule(kRetrySocketSeconds, false, [this] { start(); });
        return;
    }
    m_retrySocket.reset();
    m_server = std::move(server);
    m_socketFailure.reset();
    emit listeningChanged();
}

void AgentHub::stop() {
    m_retrySocket.reset();
    const bool hadPrompts = !m_pending.empty();
    for (const PermissionPrompt& prompt : m_pending)
        prompt.reply->close();
    m_pending.clear();
    m_timeouts.clear();
    if (hadPrompts)
        emit pendingChanged();
    if (m_server) {
        m_server->stop();
        m_server.reset();
        // A slice cut short by the stop is told as any other.
        settle();
        emit listeningChanged();
    }
}

void AgentHub::setTracker(AgentTracker tracker) {
    if (tracker == m_tracker)
        return;
    m_tracker = std::move(tracker);
    emit trackerChanged();
    scheduleExpiry();
}

bool AgentHub::anyWaiting() const {
    if (!m_pending.empty())
        return true;
    return std::any_of(m_tracker.sessions().begin(), m_tracker.sessions().end(),
                       [](const AgentSession& s) { return s.state.is<AgentSession::State::Waiting>(); });
}

std::string AgentHub::cutLabel(const std::string& label) {
    if (text::characterCount(label) <= labelLength)
        return label;
    return text::characterPrefix(label, labelLength - 1) + "\u2026";
}

std::string AgentHub::decisionReply(bool allow) {
    // Written in this member order: hook readers and people comparing lines both expect it.
    nlohmann::ordered_json decision;
    decision["behavior"] = allow ? "allow" : "deny";
    if (!allow) {
        decision["reason"] = "Denied from the Kivro notch";
        decision["message"] = "Denied from the Kivro notch";
    }
    nlohmann::ordered_json output;
    output["hookEventName"] = "PermissionRequest";
    output["decision"] = decision;
    nlohmann::ordered_json reply;
    reply["hookSpecificOutput"] = output;
    return reply.dump();
}

void AgentHub::addLineKind(std::string name, LineHandler handler) {
    m_lineKinds.insert_or_assign(std::move(name), std::move(handler));
}

void AgentHub::receive(const std::string& line, std::shared_ptr<AgentReply> reply) {
    std::optional<AgentRequest> request = AgentRequest::read(line);
    if (!request) {
        reply->close();
        return;
    }
    receive(std::move(*request), std::move(reply));
}

void AgentHub::receive(AgentRequest request, std::shared_ptr<AgentReply> reply) {
    if (!request.event) {
        if (const auto kind = m_lineKinds.find(request.name); kind != m_lineKinds.end())
            kind->second(request.body, reply);
        else
            reply->close();
        return;
    }
    const AgentEvent& event = *request.event;

    std::optional<std::string> hostApp;
    if (event.kind.is<AgentEvent::Kind::PromptSubmitted>() && m_surroundings.frontmostApp)
        hostApp = m_surroundings.frontmostApp();

    const AgentActivity before = m_tracker.activity();
    const TimePoint now = m_surroundings.now();
    const AgentTracker previous = m_tracker;
    const bool isNew = m_tracker.session(event.sessionID) == nullptr;
    const AgentTracker::Effect effect = m_tracker.apply(event, now, hostApp);
    if (isNew && !event.kind.is<AgentEvent::Kind::SessionEnd>() &&
        previous.sessions().size() == AgentTracker::maxSessions) {
        // A hook that makes up a session per call: the oldest made room, said once per run of them.
        if (m_sessionsEnded++ % 1000 == 0)
            qCWarning(lcAgents).noquote() << "Kivro: more than" << AgentTracker::maxSessions
                                          << "agent sessions at once; ended the oldest";
    }
    if (!(previous == m_tracker))
        trackerTouched();

    const AgentSession* session = m_tracker.session(event.sessionID);
    const std::string label = session ? session->project() : std::string(displayName(event.source));

    const auto* permission = event.kind.as<AgentEvent::Kind::PermissionRequest>();
    if (permission && event.wantsApproval() && m_settings.value(Keys::agentApprovals) &&
        m_pending.size() < maxPending && !reply->isClosed()) {
        PermissionPrompt prompt{QUuid::createUuid(), event.sessionID,    event.source, label,
                                permission->tool,    permission->detail, now,          std::move(reply)};
        const QUuid id = prompt.id;
        m_pending.push_back(std::move(prompt));
        QPointer<AgentHub> self(this);
        m_timeouts[id] = Platform::clock().scheduleCountingSleep(promptTimeout, [self, id] {
            if (!self)
                return;
            const auto it = std::find_if(self->m_pending.begin(), self->m_pending.end(),
                                         [&](const PermissionPrompt& p) { return p.id == id; });
            if (it == self->m_pending.end())
                return;
            it->reply->close();
            self->finish(id);
        });
        emit pendingChanged();
        if (m_surroundings.openAgentsTab)
            m_surroundings.openAgentsTab();
        Platform::sounds().play(kPromptSound);
    } else {
        reply->close();
    }

    if (m_slice) {
        if (!effect.is<AgentTracker::Effect::None>() && !effect.is<AgentTracker::Effect::StartedWorking>())
            m_slice->effect = {effect, label};
        return;
    }
    showEffect(effect, label);
    if (m_tracker.activity() != before)
        emit petSignal(MascotSignal::agentActivity(m_tracker.activity()));
    scheduleExpiry();
}

void AgentHub::trackerTouched() {
    if (m_slice)
        m_slice->trackerChanged = true;
    else
        emit trackerChanged();
}

void AgentHub::settle() {
    if (!m_slice)
        return;
    const Slice slice = std::move(*m_slice);
    m_slice.reset();
    if (slice.trackerChanged)
        emit trackerChanged();
    if (slice.effect)
        showEffect(slice.effect->first, slice.effect->second);
    if (m_tracker.activity() != slice.activity)
        emit petSignal(MascotSignal::agentActivity(m_tracker.activity()));
    scheduleExpiry();
}

void AgentHub::showEffect(const AgentTracker::Effect& effect, const std::string& label) {
    if (effect.is<AgentTracker::Effect::Done>()) {
        emit petSignal(MascotSignal::agentDone());
        m_hud.show(
            {QStringLiteral("checkmark.circle.fill"), std::nullopt, qs(cutLabel(label)), Palette::accent()},
            3);
    } else if (effect.is<AgentTracker::Effect::NeedsYou>()) {
        emit petSignal(MascotSignal::agentNeedsInput());
        m_hud.show({QStringLiteral("exclamationmark.bubble.fill"), std::nullopt, qs(cutLabel(label)),
                    Palette::gold()},
                   5);
    }
}

void AgentHub::decide(const QUuid& id, bool allow) {
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const PermissionPrompt& p) { return p.id == id; });
    if (it == m_pending.end())
        return;
    it->reply->send(decisionReply(allow));
    finish(id);
    if (allow)
        m_hud.show({QStringLiteral("checkmark.circle.fill"), std::nullopt, QStringLiteral("Allowed"),
                    Palette::accent()},
                   1.5);
    else
        m_hud.show({QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Denied"),
                    QColor(255, 69, 58)},
                   1.5);
    emit petSignal(MascotSignal::agentActivity(m_tracker.activity()));
}

void AgentHub::askInTerminal(const QUuid& id) {
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const PermissionPrompt& p) { return p.id == id; });
    if (it == m_pending.end())
        return;
    it->reply->close();
    finish(id);
}

void AgentHub::finish(const QUuid& id) {
    std::string sessionID;
    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const PermissionPrompt& p) {
        if (p.id != id)
            return false;
        sessionID = p.sessionID;
        return true;
    });
    m_timeouts.erase(id);
    if (m_pending.size() == before)
        return;
    emit pendingChanged();
    const AgentTracker previous = m_tracker;
    m_tracker.resolveWaiting(sessionID, m_surroundings.now());
    if (!(previous == m_tracker))
        emit trackerChanged();
    if (m_pending.empty() && m_surroundings.collapseNotch)
        m_surroundings.collapseNotch();
}

void AgentHub::scheduleExpiry() {
    if (m_tracker.sessions().empty()) {
        m_expireTimer.reset();
        return;
    }
    if (!m_expireTimer) {
        QPointer<AgentHub> self(this);
        m_expireTimer = Platform::clock().schedule(expiryInterval, true, [self] {
            if (self)
                self->expireTick();
        });
    }
}

void AgentHub::expireTick() {
    const AgentActivity before = m_tracker.activity();
    AgentTracker next = m_tracker;
    next.expire(m_surroundings.now());
    if (!(next == m_tracker)) {
        m_tracker = std::move(next);
        emit trackerChanged();
    }
    if (m_tracker.activity() != before)
        emit petSignal(MascotSignal::agentActivity(m_tracker.activity()));
    scheduleExpiry();
}

} // namespace kivro
