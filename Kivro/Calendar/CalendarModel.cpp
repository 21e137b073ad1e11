#include "Kivro/Calendar/CalendarModel.h"

#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/CalendarStore.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Settings/Settings.h"
#include "Kivro/Shell/HUDModel.h"
#include "Kivro/Shell/Palette.h"
#include "KivroCore/Calendar/CalendarEvents.h"

namespace kivro {

namespace {

const QString kEnabledKey = QStringLiteral("calendarEnabled");

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CalendarModel& CalendarModel::shared() {
    static CalendarModel* instance = [] {
        Environment env;
        env.folder = Platform::productPaths().productFolder() / "Calendars";
        env.settings = &Settings::shared();
        env.hud = &HUDModel::shared();
        env.petAlert = [] { PetModel::shared().send(MascotSignal::alert()); };
        return new CalendarModel(std::move(env));
    }();
    return *instance;
}

CalendarModel::CalendarModel(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_folder(m_env.folder) {
    if (m_env.timeZone.empty())
        m_env.timeZone = dates::defaultTimeZoneId();
    m_timer.setInterval(kReloadMilliseconds);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CalendarModel::reload);
    connect(&m_folder, &CalendarFolder::changed, this, &CalendarModel::sourcesChanged);
    CalendarStore& calendars = store();
    connect(&calendars, &CalendarStore::changed, this, &CalendarModel::sourcesChanged);
    if (m_env.settings) {
        connect(m_env.settings, &Settings::changed, this, [this](const QString& key) {
            if (key != kEnabledKey)
                return;
            if (!enabled(*m_env.settings))
                stop();
            else if (m_authorized)
                begin();
        });
    }
    m_folder.rescan();
    const TimePoint now = m_env.now();
    calendars.start(now - std::chrono::duration<double>(calendarevents::kWindowBefore),
                    now + std::chrono::duration<double>(calendarevents::kWindowAfter));
    m_authorized = calendars.hasCalendars() || m_folder.readable();
}

CalendarModel::~CalendarModel() = default;

CalendarStore& CalendarModel::store() const {
    return m_env.store ? *m_env.store : Platform::calendarStore();
}

bool CalendarModel::enabled(const Settings& settings) {
    return settings.boolValue(kEnabledKey, true);
}

QString CalendarModel::noCalendarsHint() {
    return QStringLiteral("No calendars yet: add one in your calendar app or online accounts, or put .ics "
                          "files in ~/.local/share/Kivro/Calendars.");
}

void CalendarModel::setEvents(std::vector<Event> events) {
    if (events == m_events)
        return;
    m_events = std::move(events);
    emit eventsChanged();
}

void CalendarModel::setAuthorized(bool authorized) {
    if (authorized == m_authorized)
        return;
    m_authorized = authorized;
    emit authorizedChanged();
}

void CalendarModel::setHint(const QString& hint) {
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged();
}

void CalendarModel::begin() {
    if (m_timer.isActive()) {
        reload();
        return;
    }
    m_folder.watch();
    m_timer.start();
    reload();
}

void CalendarModel::stop() {
    m_timer.stop();
    setEvents({});
}

void CalendarModel::requestAccess() {
    store().refresh();
    m_folder.watch();
    m_folder.rescan();
    const bool found = store().hasCalendars() || m_folder.readable();
    setAuthorized(found);
    if (!found) {
        setHint(noCalendarsHint());
        return;
    }
    setHint({});
    if (m_env.settings)
        m_env.settings->setBool(kEnabledKey, true);
    begin();
}

// A calendar appeared, changed or went away. The store answers after launch on its own time, so
// its first calendars grant access here and start the model when the user has it switched on.
void CalendarModel::sourcesChanged() {
    const bool found = store().hasCalendars() || m_folder.readable();
    if (found && !m_authorized) {
        setAuthorized(true);
        setHint({});
        if (!m_env.settings || enabled(*m_env.settings))
            begin();
        return;
    }
    if (m_timer.isActive())
        reload();
}

void CalendarModel::reload() {
    if (!m_authorized)
        return;
    const TimePoint now = m_env.now();
    const TimePoint from = now - std::chrono::duration<double>(calendarevents::kWindowBefore);
    const TimePoint to = now + std::chrono::duration<double>(calendarevents::kWindowAfter);
    CalendarStore& calendars = store();
    calendars.setWindow(from, to);
    CalendarReadOptions options{calendars.ownAddresses(), m_env.timeZone};

    std::vector<CalendarOccurrence> all;
    std::vector<std::optional<QColor>> colors;
    auto add = [&](std::vector<CalendarOccurrence> some, const std::optional<QColor>& color) {
        for (auto& occurrence : some) {
            all.push_back(std::move(occurrence));
            colors.push_back(color);
        }
    };
    for (const CalendarStore::Calendar& calendar : calendars.calendars())
        add(ParsedCalendar::parse(calendar.ics).occurrences(from, to, options), calendar.color);
    for (const ParsedCalendar* calendar : m_folder.calendars())
        add(calendar->occurrences(from, to, options), std::nullopt);
    // The source's colour travels with each occurrence through the selection.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (colors[i] && colors[i]->isValid())
            all[i].color = colors[i]->name(QColor::HexRgb).toStdString();
    }

    std::vector<Event> events;
    for (const CalendarOccurrence& o : calendarevents::coming(std::move(all), now)) {
        Event e;
        e.id = qt(o.id);
        e.title = qt(o.title);
        e.start = o.start;
        e.end = o.end;
        QColor color = o.color ? QColor(qt(*o.color)) : QColor();
        e.color = color.isValid() ? color : Palette::accent();
        if (o.joinURL)
            e.joinURL = QUrl(qt(*o.joinURL));
        for (const std::string& attendee : o.attendees)
            e.attendees.push_back(qt(attendee));
        events.push_back(std::move(e));
    }
    setEvents(std::move(events));
    nudgeIfSoon(now);
}

void CalendarModel::nudgeIfSoon(TimePoint now) {
    if (m_events.empty())
        return;
    const Event& first = m_events.front();
    if (m_nudged.contains(first.id))
        return;
    auto label = calendarevents::nudgeLabel(dates::unixSeconds(first.start) - dates::unixSeconds(now));
    if (!label)
        return;
    m_nudged.insert(first.id);
    if (m_env.petAlert)
        m_env.petAlert();
    if (m_env.hud)
        m_env.hud->show({QStringLiteral("calendar.badge.clock"), std::nullopt, qt(*label), Palette::gold()},
                        kNudgeSeconds);
}

} // namespace kivro
