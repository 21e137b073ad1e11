#include "Kivro/Chat/Routines.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/ShortTime.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Kit/Palette.h"
#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Support/DueDate.h"
#include "KivroCore/Support/RelativeDate.h"
#include "KivroCore/Text/Unicode.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

#include <cmath>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcRoutines, "com.nelu.kivro.routines")

const SettingKey<TimePoint>& lastKey(BriefKind kind) {
    return kind == BriefKind::morning ? Keys::briefLastMorning : Keys::briefLastEvening;
}

double seconds(TimePoint t) {
    return dates::unixSeconds(t);
}

nlohmann::json todoJson(const ChatSources::Todo& todo) {
    nlohmann::json out{{"title", todo.maybe ? "Maybe: " + todo.title : todo.title}};
    if (todo.due)
        out["due"] = dueDate::iso(*todo.due);
    return out;
}

} // namespace

Routines::Routines(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)) {
    m_timer.setInterval(kTickMilliseconds);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Routines::tick);
    if (m_env.settings) {
        if (auto bytes = m_env.settings->value(Keys::nudgePolicy)) {
            try {
                m_policy = NudgePolicy::fromJson(nlohmann::json::parse(bytes->toStdString()));
            } catch (const std::exception&) {
                m_policy = NudgePolicy();
            }
        }
    }
}

AIClient& Routines::ai() const {
    return m_env.ai();
}

const ChatSources& Routines::sources() const {
    static const ChatSources none;
    return m_env.sources ? *m_env.sources : none;
}

bool Routines::aiOn() const {
    return m_env.ai && ai().installID().has_value();
}

bool Routines::flag(const SettingKey<bool>& key) const {
    return m_env.settings ? m_env.settings->value(key) : key.fallback;
}

int Routines::minuteOfDay(BriefKind kind) const {
    const bool morning = kind == BriefKind::morning;
    const SettingKey<qint64>& key = morning ? Keys::briefMorningMinute : Keys::briefEveningMinute;
    return static_cast<int>(m_env.settings ? m_env.settings->value(key) : key.fallback);
}

void Routines::start() {
    if (!m_timer.isActive())
        m_timer.start();
}

void Routines::tick() {
    const TimePoint now = m_env.now();
    std::vector<BriefKind> due;
    for (BriefKind kind : kAllBriefKinds) {
        if (!flag(kind == BriefKind::morning ? Keys::briefMorning : Keys::briefEvening))
            continue;
        if (!aiOn())
            continue;
        std::optional<TimePoint> last = m_env.settings ? m_env.settings->value(lastKey(kind)) : std::nullopt;
        if (BriefSchedule::isDue(minuteOfDay(kind), last, now, m_env.calendar()))
            due.push_back(kind);
    }
    // The lock is the desktop's to tell: asked only once there is something to show.
    if (due.empty() && !flag(Keys::nudgesEnabled))
        return;
    if (m_env.screenLocked && m_env.screenLocked())
        return;
    for (BriefKind kind : due)
        runBrief(kind);
    checkNudges(now);
}

void Routines::runBrief(BriefKind kind) {
    if (m_running.contains(kind))
        return;
    if (!aiOn()) {
        if (m_env.chat)
            m_env.chat->reply(QStringLiteral("Turn on AI in Settings for briefs."));
        return;
    }
    m_running.insert(kind);
    const TimePoint now = m_env.now();
    if (m_env.settings)
        m_env.settings->set(lastKey(kind), now);
    if (m_env.pet)
        m_env.pet(MascotSignal::assistantBusy(true));

    nlohmann::json context = m_env.context ? m_env.context() : nlohmann::json::object();
    if (!context.is_object())
        context = nlohmann::json::object();
    const ChatSources& sources = this->sources();
    if (kind == BriefKind::morning && sources.digest) {
        const std::string day =
            DayParts::dayKey(now - std::chrono::duration<double>(86400), m_env.calendar());
        if (auto digest = sources.digest(day))
            context["yesterday"] = *digest;
    }
    nlohmann::json todos = nlohmann::json::array();
    for (const auto& todo : sources.currentOpenTodos()) {
        if (todos.size() >= 10)
            break;
        todos.push_back(todoJson(todo));
    }
    if (kind == BriefKind::morning) {
        auto maybe = sources.currentMaybeTodos();
        for (std::size_t i = 0; i < maybe.size() && i < 3 && todos.size() < 10; ++i) {
            ChatSources::Todo todo = maybe[i];
            todo.maybe = true;
            todos.push_back(todoJson(todo));
        }
    }
    context["todos"] = std::move(todos);
    nlohmann::json body{{"kind", toString(kind)},
                        {"context", std::move(context)},
                        {"locale", AIClient::locale().toStdString()}};

    ai().complete(
        QStringLiteral("/v1/brief"), body, this, [this, kind](std::expected<QString, AIError> result) {
            if (result) {
                const QString text = result->trimmed();
                if (!text.isEmpty()) {
                    if (m_env.chat)
                        m_env.chat->addBrief(kind, text);
                    if (m_env.hud)
                        m_env.hud->show({kind == BriefKind::morning ? QStringLiteral("sun.horizon.fill")
                                                                    : QStringLiteral("moon.stars.fill"),
                                         std::nullopt, qs(title(kind)), Palette::accent()},
                                        6);
                    if (m_env.pet)
                        m_env.pet(MascotSignal::alert());
                }
            } else if (m_env.chat) {
                m_env.chat->note(qs(title(kind)) + QStringLiteral(" didn't arrive: ") +
                                     qs(result.error().description()),
                                 QStringLiteral("exclamationmark.triangle"));
            }
            m_running.erase(kind);
            if (m_env.pet)
                m_env.pet(MascotSignal::assistantBusy(false));
        });
}

void Routines::checkNudges(TimePoint now) {
    if (!flag(Keys::nudgesEnabled))
        return;
    const bool quiet = flag(Keys::petQuiet);
    const ChatSources::Focus focus = sources().currentFocus();
    const bool focusing = focus.counting && focus.focusing;

    if (m_env.sessions) {
        for (const AgentSession& session : m_env.sessions()) {
            const auto* waiting = session.state.as<AgentSession::State::Waiting>();
            if (!waiting || seconds(now) - seconds(session.updated) <= kAgentWait)
                continue;
            const std::string id =
                "agent-" + session.id + "-" +
                std::to_string(static_cast<long long>(std::trunc(seconds(session.updated))));
            const QString text = qs(session.project()) + QStringLiteral(" has been waiting 5 minutes: ") +
                                 qs(text::lowercased(waiting->text));
            showNudge(id, text, QStringLiteral("exclamationmark.bubble.fill"), quiet, focusing);
        }
    }
    preMeetingBrief(now, quiet);
    if (!m_env.events)
        return;
    const auto events = m_env.events();
    if (events.empty())
        return;
    const CalendarEvent& first = events.front();
    const double lead = seconds(first.start) - seconds(now);
    if (lead > 0 && lead < kMeetingLead) {
        const QDateTime start =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds(first.start) * 1000));
        showNudge("meeting-" + first.id.toStdString(),
                  first.title + QStringLiteral(" starts at ") + shortTime(start.time()),
                  QStringLiteral("calendar"), quiet, false);
    }
}

QString Routines::personLine(const EntitySummary& person, TimePoint now) const {
    QString line = qs(person.name);
    if (person.role && !person.role->empty())
        line += QStringLiteral(", ") + qs(*person.role);
    else if (person.org && !person.org->empty())
        line += QStringLiteral(" at ") + qs(*person.org);
    if (person.lastSeen) {
        line += QStringLiteral(". Last talked ") + qs(dates::relativeNamed(*person.lastSeen, now));
        if (!person.apps.empty())
            line += QStringLiteral(" on ") + qs(person.apps.front());
    }
    const ChatSources& sources = this->sources();
    const std::string name = EntityRules::normalize(person.name);
    QStringList open;
    for (const auto& todo : sources.currentOpenTodos()) {
        if (open.size() >= 2)
            break;
        if (std::ranges::any_of(todo.people,
                                [&](const std::string& p) { return EntityRules::normalize(p) == name; }))
            open << qs(todo.title);
    }
    if (!open.isEmpty())
        line += QStringLiteral(". Open: ") + open.join(QStringLiteral("; "));
    return line;
}

void Routines::preMeetingBrief(TimePoint now, bool quiet) {
    if (!m_env.events || !m_env.findPerson)
        return;
    const auto events = m_env.events();
    if (events.empty())
        return;
    const CalendarEvent& first = events.front();
    const double lead = seconds(first.start) - seconds(now);
    if (first.attendees.isEmpty() || !(lead > 0 && lead < kPreMeetingLead))
        return;
    QStringList lines;
    for (const QString& attendee : first.attendees) {
        if (lines.size() >= 3)
            break;
        if (auto person = m_env.findPerson(attendee.toStdString()))
            lines << personLine(*person, now);
    }
    if (lines.isEmpty())
        return;
    showNudge("premeet-" + first.id.toStdString(),
              QStringLiteral("Before ") + first.title + QStringLiteral(": ") +
                  lines.join(QStringLiteral(" \u00b7 ")),
              QStringLiteral("person.2.fill"), quiet, false);
}

void Routines::showNudge(const std::string& id, const QString& text, const QString& symbol, bool quiet,
                         bool focusing) {
    const TimePoint now = m_env.now();
    const Calendar calendar = m_env.calendar();
    if (!m_policy.canNudge(id, now, quiet, focusing, calendar))
        return;
    m_policy.record(id, now, calendar);
    if (m_env.settings)
        m_env.settings->set(Keys::nudgePolicy, QByteArray::fromStdString(m_policy.toJson().dump()));
    if (m_env.chat)
        m_env.chat->note(text, symbol);
    if (m_env.hud)
        m_env.hud->show({symbol, std::nullopt, text, Palette::gold()}, 5);
    if (m_env.pet)
        m_env.pet(MascotSignal::alert());
    qCDebug(lcRoutines).noquote() << "nudge" << qs(id);
}

} // namespace kivro
