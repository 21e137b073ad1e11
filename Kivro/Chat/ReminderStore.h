#pragma once

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/SaveFailure.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

class ChatModel;
class ClockTimer;
class HUDModel;
class Notifications;
class SystemWake;

// The app's one list of reminders, kept in "reminders.json" of the product folder (0600, replaced
// atomically at each change; a change the disk refuses is not made). One timer wakes at the earliest open
// reminder; a wake from sleep catches up on what fell due meanwhile. A reminder fires as a HUD message, a pet
// alert, a chat note and a desktop notification; a repeating one then moves to its next occurrence, a
// one-shot one is marked done and kept for a week. Many falling due at once (after days away) are told in one
// notice and gone through in slices between turns of the event loop, saved after each. GUI thread only.
class ReminderStore final : public QObject {
    Q_OBJECT
public:
    // What the store works with; the shared store uses the process's own.
    struct Environment {
        std::filesystem::path file;
        std::function<TimePoint()> now = dates::now;
        std::function<Calendar()> calendar = Calendar::current;
        HUDModel* hud = nullptr;
        ChatModel* chat = nullptr;
        // Where the reminders that fired are noted while the file cannot take that they did
        // ("reminders-fired.json" in the runtime folder, on another disk): a restart meanwhile
        // fires them no second time. Empty: not noted.
        std::filesystem::path firedNote;
        // Absent: the process's platform services, looked up when used.
        Notifications* notifications = nullptr;
        SystemWake* wake = nullptr;
    };

    static constexpr double kKeepDoneSeconds = 604800;
    static constexpr double kMinimumDelay = 0.5;
    static constexpr double kFiringGrace = 1;
    static constexpr double kHUDSeconds = 8;
    // A timer holds about 24.8 days at most; a later due time is reached in steps of this.
    static constexpr double kLongestTimerStep = 20 * 86400.0;
    // More than this many falling due in one pass are told in one notice, naming the first few.
    static constexpr std::size_t kSeparateNotices = 3;
    static constexpr std::size_t kNoticeTexts = 3;
    // A pass goes through the list in slices of at least this many reminders, and of a tenth of a
    // long list (saving a long list costs more than the slice), with a pause for the event loop.
    static constexpr std::size_t kSliceReminders = 1000;
    static constexpr std::size_t kSlicesPerPass = 10;
    static constexpr double kSlicePause = 0.05;
    // How often a list whose firings the disk refused is offered to it again.
    static constexpr double kRetrySaveSeconds = 60;

    // Reminders files larger than this are not read (and are kept aside).
    static constexpr std::size_t kMaxFileBytes = 32 * 1024 * 1024;

    // "reminders.json" in the product folder.
    static std::filesystem::path defaultFile();
    // "reminders-fired.json" in the runtime folder.
    static std::filesystem::path defaultFiredNote();
    // Removes the temp files of writes of `file` cut short by a crash; before any store starts.
    static std::size_t removeLeftovers(const std::filesystem::path& file);
    explicit ReminderStore(Environment environment, QObject* parent = nullptr);
    ~ReminderStore() override;

    // Loads the file, arms the timer and listens for wake from sleep. Once, at launch.
    void start();
    // Adds the reminder once the list with it is saved; when it cannot be (a full or read-only
    // disk), nothing changes and the failure is answered.
    std::optional<SaveFailure> add(Reminder reminder);
    // Removes every reminder with this id, likewise only once the list without them is saved.
    std::optional<SaveFailure> cancel(const std::string& id);

    // Every reminder, open and done, in the order added.
    const std::vector<Reminder>& reminders() const { return m_reminders; }
    // The open ones, earliest first; equal due times keep their list order.
    std::vector<Reminder> open() const;
    // Whether a wake-up is pending.
    bool hasTimer() const { return m_timer != nullptr; }
    // A pass over what fell due is between two slices.
    bool isCatchingUp() const { return m_pass.has_value(); }

    // "Today at 5:00 PM", "Tomorrow at ...", "Every Monday at ...", or the weekday, date and time.
    static QString dueLabel(const Reminder& reminder);

signals:
    void remindersChanged();
    // The file could not be written, or was written again after that.
    void saveFailed(const kivro::SaveFailure& failure);
    void saved();
    // A reminder fired: the pet shows its alert.
    void petAlert();

private:
    void setReminders(std::vector<Reminder> reminders);
    void load();
    // Writes `list` to the file; the failure when it cannot.
    std::optional<SaveFailure> save(const std::vector<Reminder>& list);
    // Saves firings the disk refused so far; until it takes them, they are noted aside and offered
    // again now and then.
    void saveFirings();
    // Applies the firings a run before this one noted but could not save.
    void applyFiredNote();
    // Moves a reminder that fired on: its next occurrence after `now`, or done.
    static void advance(Reminder& reminder, TimePoint now, const Calendar& calendar);
    void schedule();
    void fireDue();
    void fireSlice();
    void fire(const Reminder& reminder);
    void fireTogether(std::size_t count, const std::vector<std::string>& firstTexts);

    // One pass over the list as it was when it began: the indices [next, end) are left.
    struct Pass {
        TimePoint now;
        TimePoint limit;
        Calendar calendar;
        std::size_t next = 0;
        std::size_t end = 0;
        std::size_t slice = 0;
        bool separately = true;
    };

    Environment m_env;
    std::vector<Reminder> m_reminders;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<Pass> m_pass;
    std::unique_ptr<ClockTimer> m_sliceTimer;
    // Reminders as they were before they fired, while the file does not say they did.
    std::vector<Reminder> m_unsavedFirings;
    std::unique_ptr<ClockTimer> m_retrySave;
    bool m_started = false;
};

} // namespace kivro
