#pragma once

#include "Kivro/Agents/AgentReply.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Agents/AgentEvent.h"
#include "KivroCore/Agents/AgentLine.h"
#include "KivroCore/Agents/AgentTracker.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Support/Dates.h"
#include "KivroCore/Support/SaveFailure.h"

#include <QObject>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

class AgentSocketServer;
class HUDModel;
class NotchStatus;
class Settings;

// Everything live about the coding agents: the agent socket, the sessions its hook lines report,
// and the permission prompts that wait for the user's answer in the notch. GUI thread only.
class AgentHub final : public QObject {
    Q_OBJECT
public:
    struct PermissionPrompt {
        QUuid id;
        std::string sessionID;
        AgentEvent::Source source = AgentEvent::Source::claude;
        std::string project;
        std::string tool;
        std::optional<std::string> detail;
        TimePoint created;
        std::shared_ptr<AgentReply> reply;
    };

    // What the hub reaches outside itself; the defaults are the front window and the wall clock,
    // no notch until setNotch, and no link of AI apps.
    struct Surroundings {
        std::function<void()> openAgentsTab;
        std::function<void()> collapseNotch;
        // The app id of the window in front, when another program's.
        std::function<std::optional<std::string>()> frontmostApp;
        std::function<TimePoint()> now;
        // Links the AI apps to kivro-mcp; run by the hub's first start().
        std::function<void()> linkAIApps;
    };

    // An unanswered prompt is handed back to the agent's terminal after this many seconds,
    // counting time asleep: the agent's own wait keeps running while the machine sleeps.
    static constexpr double promptTimeout = 30;
    static constexpr double expiryInterval = 30;
    // More prompts than this are closed at once, so the agent asks in its terminal.
    static constexpr std::size_t maxPending = 16;
    // Labels in the collapsed notch stay this short.
    static constexpr std::size_t labelLength = 12;

    // `status` shows the collapsed notch a session waiting for the user and the sessions at work.
    AgentHub(Settings& settings, HUDModel& hud, NotchStatus& status, std::string socketPath,
             Surroundings surroundings = defaultSurroundings(), QObject* parent = nullptr);
    ~AgentHub() override;

    // The socket in the product folder of the data home.
    static std::string socketPath();
    static Surroundings defaultSurroundings();
    // Prompts open the notch's agents tab; the last one answered collapses it.
    void setNotch(NotchHost& notch);

    // Opens the socket; nothing happens while it is open. A failure is logged once and leaves
    // the hub without a socket, and socketFailure() says why; it is tried again every
    // kRetrySocketSeconds until it opens.
    void start();
    static constexpr double kRetrySocketSeconds = 60;
    // Closes every waiting connection without an answer, then the socket.
    void stop();
    bool isListening() const { return m_server != nullptr; }
    // Why the socket could not be opened (its folder read-only, say), while it is not.
    const std::optional<SaveFailure>& socketFailure() const { return m_socketFailure; }

    const AgentTracker& tracker() const { return m_tracker; }
    // Observers hear of it only when the value differs.
    void setTracker(AgentTracker tracker);
    const std::vector<PermissionPrompt>& pending() const { return m_pending; }
    bool anyWaiting() const;
    TimePoint now() const { return m_surroundings.now(); }

    // The user's answer to a pending prompt; a prompt no longer pending writes nothing.
    void decide(const QUuid& id, bool allow);
    // Leaves the question to the agent's own terminal.
    void askInTerminal(const QUuid& id);

    // The label as the collapsed notch shows it: 12 characters, else 11 and "…".
    static std::string cutLabel(const std::string& label);
    // The decision line written to a waiting hook.
    static std::string decisionReply(bool allow);

    // Answers the socket's lines of another kind than the agents' own: `handler` gets the line's
    // body and writes its reply on the connection.
    using LineHandler = std::function<void(std::string_view body, const std::shared_ptr<AgentReply>& reply)>;
    void addLineKind(std::string name, LineHandler handler);

    // One socket line with its connection, read here (the socket's worker reads its lines
    // before it hands them over).
    void receive(const std::string& line, std::shared_ptr<AgentReply> reply);
    void receive(AgentRequest request, std::shared_ptr<AgentReply> reply);

signals:
    void trackerChanged();
    void listeningChanged();
    void pendingChanged();
    // For the pet; connected where the pet lives.
    void petSignal(const kivro::MascotSignal& signal);

private:
    void showStatus();
    void finish(const QUuid& id);
    void scheduleExpiry();
    void expireTick();
    void showEffect(const AgentTracker::Effect& effect, const std::string& label);
    void trackerTouched();
    void settle();

    Settings& m_settings;
    HUDModel& m_hud;
    NotchStatus& m_status;
    std::string m_socketPath;
    Surroundings m_surroundings;
    AgentTracker m_tracker;
    std::vector<PermissionPrompt> m_pending;
    std::map<QUuid, std::unique_ptr<ClockTimer>> m_timeouts;
    std::unique_ptr<AgentSocketServer> m_server;
    std::unique_ptr<ClockTimer> m_retrySocket;
    bool m_linkedAIApps = false;
    std::optional<SaveFailure> m_socketFailure;
    std::unique_ptr<ClockTimer> m_expireTimer;
    std::map<std::string, LineHandler, std::less<>> m_lineKinds;
    // While the socket hands over a slice of lines, what observers hear waits for its end: a
    // flood of events then costs one refresh, not one per line.
    struct Slice {
        AgentActivity activity = AgentActivity::idle;
        bool trackerChanged = false;
        std::optional<std::pair<AgentTracker::Effect, std::string>> effect;
    };
    std::optional<Slice> m_slice;
    std::size_t m_sessionsEnded = 0;
};

} // namespace kivro
