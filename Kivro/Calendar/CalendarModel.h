#pragma once

#include "Kivro/Base/CalendarEvent.h"
#include "Kivro/Calendar/CalendarFolder.h"
#include "KivroCore/Calendar/CalendarSet.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Support/Dates.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kivro {

class CalendarStore;
class HUDModel;
class Settings;

// The user's next few calendar events for the notch: the desktop's calendar store and the
// iCalendar files of the product folder's "Calendars", read again once a minute and whenever
// either changes. The reading and expanding run on a worker thread of their own, within work caps;
// a calendar beyond them is skipped and named. Nudges once shortly before the first event starts.
// GUI thread only.
class CalendarModel final : public QObject {
    Q_OBJECT
public:
    using Event = CalendarEvent;

    struct Environment {
        std::filesystem::path folder;
        std::function<TimePoint()> now = dates::now;
        // The zone of floating times; empty: the process's.
        std::string timeZone;
        Settings* settings = nullptr;
        HUDModel* hud = nullptr;
        // Absent: the process's calendar store.
        CalendarStore* store = nullptr;
    };

    static constexpr int kReloadMilliseconds = 60'000;
    static constexpr double kNudgeSeconds = 5;

    explicit CalendarModel(Environment environment, QObject* parent = nullptr);
    ~CalendarModel() override;

    // At most six, earliest start first.
    const std::vector<Event>& events() const { return m_events; }
    // A calendar can be read: the store knows one, or the folder holds a calendar file.
    bool authorized() const { return m_authorized; }
    bool isStarted() const { return m_timer.isActive(); }
    // A reload is working on the worker thread; its events are not in yet.
    bool isReloading() const { return m_reloading; }
    // After "Allow" found nothing: where calendars come from. Empty otherwise.
    const QString& hint() const { return m_hint; }
    // The calendars the last reload skipped, for the card's one line: "work.ics skipped: not a
    // calendar", with how many more. Empty when none was.
    const QString& skipped() const { return m_skipped; }

    // "calendarEnabled": true when unset or not a Bool.
    static bool enabled(const Settings& settings);

    // Starts the reload timer and the watching, and reloads now; when started, only reloads.
    void begin();
    // Stops them and empties the events; what was nudged stays nudged.
    void stop();
    // No prompt exists here: reads the calendars again; when one exists, turns "calendarEnabled" on
    // and begins, else says where calendars come from.
    void requestAccess();
    // Starts a reload on the worker thread (or one more after the running one); `reloaded` follows.
    void reload();

    static QString noCalendarsHint();

signals:
    void eventsChanged();
    void authorizedChanged();
    void hintChanged();
    void skippedChanged();
    // A reload's events are in.
    void reloaded();
    // Tells the pet of an event about to start.
    void petSignal(const kivro::MascotSignal& signal);

private:
    void setEvents(std::vector<Event> events);
    void setAuthorized(bool authorized);
    void setHint(const QString& hint);
    void setSkipped(const std::vector<CalendarSet::Skipped>& skipped);
    void finishReload(CalendarSet::Coming coming, TimePoint now, int generation);
    bool hasCalendars() const;
    bool storeAllowed() const;
    void startStore();
    void sourcesChanged();
    void nudgeIfSoon(TimePoint now);
    CalendarStore& store() const;

    Environment m_env;
    CalendarFolder m_folder;
    QTimer m_timer;
    std::vector<Event> m_events;
    bool m_authorized = false;
    bool m_storeStarted = false;
    QString m_hint;
    QString m_skipped;
    std::vector<CalendarSet::Skipped> m_skippedList;
    std::set<QString> m_nudged;
    // Lives on the worker thread's side: only ever used by one reload at a time.
    std::shared_ptr<CalendarSet> m_set = std::make_shared<CalendarSet>();
    // Set when the model goes: a reload still running skips what is left, so quitting does not
    // wait for it.
    std::shared_ptr<std::atomic<bool>> m_quitting = std::make_shared<std::atomic<bool>>(false);
    bool m_reloading = false;
    bool m_reloadAgain = false;
    // Moves at each stop, so a reload that was running then does not bring events back.
    int m_generation = 0;
    // Last: destroyed first, waiting for a running reload.
    QThreadPool m_pool;
};

} // namespace kivro
