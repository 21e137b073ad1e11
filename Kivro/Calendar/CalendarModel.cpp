#include "Kivro/Calendar/CalendarModel.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/CalendarStore.h"
#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Calendar/CalendarEvents.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcCalendar, "com.nelu.kivro.calendar")

} // namespace

CalendarModel::CalendarModel(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_folder(m_env.folder) {
    if (m_env.timeZone.empty())
        m_env.timeZone = dates::defaultTimeZoneId();
    m_pool.setMaxThreadCount(1);
    m_timer.setInterval(kReloadMilliseconds);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CalendarModel::reload);
    connect(&m_folder, &CalendarFolder::changed, this, &CalendarModel::sourcesChanged);
    CalendarStore& calendars = store();
    connect(&calendars, &CalendarStore::changed, this, &CalendarModel::sourcesChanged);
    if (m_env.settings) {
        // The switch takes effect however it was flipped: the form, the event card.
        m_env.settings->watch(Keys::calendarEnabled, this, [this](bool on) {
            if (!on)
                stop();
            else if (m_authorized)
                begin();
        });
    }
    m_folder.rescan();
    if (storeAllowed())
        startStore();
    m_authorized = hasCalendars();
}

// Reading the desktop's store starts its services (the calendar and address book factories and
// what they bring): only once the user has allowed it.
bool CalendarModel::storeAllowed() const {
    return !m_env.settings || m_env.settings->value(Keys::calendarAllowed);
}

void CalendarModel::startStore() {
    if (m_storeStarted)
        return;
    m_storeStarted = true;
    const TimePoint now = m_env.now();
    store().start(now - std::chrono::duration<double>(calendarevents::kWindowBefore),
                  now + std::chrono::duration<double>(calendarevents::kWindowAfter));
}

CalendarModel::~CalendarModel() {
    *m_quitting = true;
}

CalendarStore& CalendarModel::store() const {
    return m_env.store ? *m_env.store : Platform::calendarStore();
}

bool CalendarModel::hasCalendars() const {
    return (m_storeStarted && store().hasCalendars()) || !m_folder.files().empty();
}

bool CalendarModel::enabled(const Settings& settings) {
    return settings.value(Keys::calendarEnabled);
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
    ++m_generation;
    m_reloadAgain = false;
    setEvents({});
    setSkipped({});
}

void CalendarModel::requestAccess() {
    if (m_env.settings)
        m_env.settings->set(Keys::calendarAllowed, true);
    startStore();
    store().refresh();
    m_folder.watch();
    m_folder.rescan();
    const bool found = hasCalendars();
    setAuthorized(found);
    if (!found) {
        setHint(noCalendarsHint());
        return;
    }
    setHint({});
    if (m_env.settings)
        m_env.settings->set(Keys::calendarEnabled, true);
    begin();
}

// A calendar appeared, changed or went away. The store answers after launch on its own time, so
// its first calendars grant access here and start the model when the user has it switched on.
void CalendarModel::sourcesChanged() {
    const bool found = hasCalendars();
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

void CalendarModel::setSkipped(const std::vector<CalendarSet::Skipped>& skipped) {
    for (const CalendarSet::Skipped& s : skipped) {
        if (std::ranges::find(m_skippedList, s) == m_skippedList.end())
            qCWarning(lcCalendar).noquote() << "calendar" << qs(s.name) << "skipped:" << qs(s.reason);
    }
    m_skippedList = skipped;
    QString line;
    if (!skipped.empty()) {
        line = qs(skipped.front().name) + QStringLiteral(" skipped: ") + qs(skipped.front().reason);
        if (skipped.size() > 1)
            line += QStringLiteral(" (+%1 more)").arg(skipped.size() - 1);
    }
    if (line == m_skipped)
        return;
    m_skipped = line;
    emit skippedChanged();
}

void CalendarModel::reload() {
    if (!m_authorized)
        return;
    if (m_reloading) {
        m_reloadAgain = true;
        return;
    }
    const TimePoint now = m_env.now();
    const TimePoint from = now - std::chrono::duration<double>(calendarevents::kWindowBefore);
    const TimePoint to = now + std::chrono::duration<double>(calendarevents::kWindowAfter);
    CalendarStore& calendars = store();
    std::vector<CalendarStore::Calendar> stored;
    CalendarReadOptions options{{}, m_env.timeZone};
    if (m_storeStarted) {
        calendars.setWindow(from, to);
        options.ownAddresses = calendars.ownAddresses();
        stored = calendars.calendars();
    }

    std::vector<CalendarSet::Source> sources;
    for (CalendarStore::Calendar& calendar : stored) {
        CalendarSet::Source source;
        source.name = calendar.name.empty() ? "A desktop calendar" : "\u201c" + calendar.name + "\u201d";
        source.text = std::move(calendar.ics);
        if (calendar.color && calendar.color->isValid())
            source.color = calendar.color->name(QColor::HexRgb).toStdString();
        sources.push_back(std::move(source));
    }
    for (const CalendarFolder::File& file : m_folder.files()) {
        CalendarSet::Source source;
        source.name = file.path.filename().string();
        source.file = file.path;
        source.size = file.size;
        source.modified = file.modified;
        sources.push_back(std::move(source));
    }

    m_reloading = true;
    QPointer<CalendarModel> self(this);
    m_pool.start([self, set = m_set, sources = std::move(sources), now, to, options = std::move(options),
                  generation = m_generation, quitting = m_quitting] {
        CalendarSet::Coming coming = set->coming(sources, now, to, options, quitting.get());
        QMetaObject::invokeMethod(
            self.data(),
            [self, coming = std::move(coming), now, generation]() mutable {
                if (self)
                    self->finishReload(std::move(coming), now, generation);
            },
            Qt::QueuedConnection);
    });
}

void CalendarModel::finishReload(CalendarSet::Coming coming, TimePoint now, int generation) {
    m_reloading = false;
    if (generation == m_generation) {
        std::vector<Event> events;
        for (const CalendarOccurrence& o : coming.occurrences) {
            Event e;
            e.id = qs(o.id);
            e.title = qs(o.title);
            e.start = o.start;
            e.end = o.end;
            QColor color = o.color ? QColor(qs(*o.color)) : QColor();
            e.color = color.isValid() ? color : Palette::accent();
            if (o.joinURL)
                e.joinURL = QUrl(qs(*o.joinURL));
            for (const std::string& attendee : o.attendees)
                e.attendees.push_back(qs(attendee));
            events.push_back(std::move(e));
        }
        setEvents(std::move(events));
        setSkipped(coming.skipped);
        nudgeIfSoon(now);
    }
    emit reloaded();
    if (m_reloadAgain) {
        m_reloadAgain = false;
        reload();
    }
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
    emit petSignal(MascotSignal::alert());
    if (m_env.hud)
        m_env.hud->show({QStringLiteral("calendar.badge.clock"), std::nullopt, qs(*label), Palette::gold()},
                        kNudgeSeconds);
}

} // namespace kivro
