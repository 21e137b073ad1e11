#pragma once

#include "Kivro/Base/CalendarEvent.h"
#include "Kivro/Base/SettingKey.h"
#include "Kivro/Chat/ChatSources.h"
#include "KivroCore/Agents/AgentSession.h"
#include "KivroCore/Chat/BriefKind.h"
#include "KivroCore/Chat/BriefSchedule.h"
#include "KivroCore/Chat/NudgePolicy.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Support/Calendar.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>

namespace kivro {

class AIClient;
class ChatModel;
class HUDModel;
class Settings;

// The clock-driven companion: once a minute the morning brief and evening wrap when due, and the
// nudges (an agent waiting, a meeting about to start, a brief on the people of the next meeting)
// within the day's budget. GUI thread only.
class Routines final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<TimePoint()> now = dates::now;
        std::function<Calendar()> calendar = Calendar::current;
        Settings* settings = nullptr;
        ChatModel* chat = nullptr;
        HUDModel* hud = nullptr;
        // Absent: the AI is off.
        std::function<AIClient&()> ai;
        std::function<bool()> screenLocked;
        std::function<void(const MascotSignal&)> pet;
        std::function<std::vector<AgentSession>()> sessions;
        std::function<std::vector<CalendarEvent>()> events;
        // A known person of the memory by name; nothing without Memory or without a match.
        std::function<std::optional<EntitySummary>(const std::string& name)> findPerson;
        // The chat context of the moment.
        std::function<nlohmann::json()> context;
        // Absent: nothing of the memory or the focus timer.
        ChatSources* sources = nullptr;
    };

    static constexpr int kTickMilliseconds = 60'000;
    static constexpr double kAgentWait = 300;
    static constexpr double kMeetingLead = 900;
    static constexpr double kPreMeetingLead = 660;

    explicit Routines(Environment environment, QObject* parent = nullptr);

    // Starts the minute tick; does not tick at once.
    void start();
    // Asks for one brief now (one request per kind at a time).
    void runBrief(BriefKind kind);
    void tick();

    bool isRunning(BriefKind kind) const { return m_running.contains(kind); }
    const NudgePolicy& policy() const { return m_policy; }
    bool isStarted() const { return m_timer.isActive(); }

    // "Before <title>: <person> · <person>" lines of one known person.
    QString personLine(const EntitySummary& person, TimePoint now) const;

private:
    void checkNudges(TimePoint now);
    void preMeetingBrief(TimePoint now, bool quiet);
    void showNudge(const std::string& id, const QString& text, const QString& symbol, bool quiet,
                   bool focusing);
    int minuteOfDay(BriefKind kind) const;
    bool aiOn() const;
    AIClient& ai() const;
    const ChatSources& sources() const;
    bool flag(const SettingKey<bool>& key) const;

    Environment m_env;
    QTimer m_timer;
    std::set<BriefKind> m_running;
    NudgePolicy m_policy;
};

} // namespace kivro
