#include "Kivro/Chat/ReminderStore.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/ShortTime.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/Notifications.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/SystemWake.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/StoreFile.h"
#include "KivroCore/Text/Unicode.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcReminders, "com.nelu.kivro.reminders")

const QString kBell = QStringLiteral("bell.fill");

StoreFile storeFile(const std::filesystem::path& file) {
    return StoreFile(file, {"reminders file", "reminders", ".corrupt", ReminderStore::kMaxFileBytes});
}

} // namespace

std::filesystem::path ReminderStore::defaultFile() {
    return Platform::productPaths().productFolder() / "reminders.json";
}

std::filesystem::path ReminderStore::defaultFiredNote() {
    return Platform::productPaths().runtimeFolder() / "reminders-fired.json";
}

std::size_t ReminderStore::removeLeftovers(const std::filesystem::path& file) {
    return storeFile(file).removeTempFiles();
}

ReminderStore::ReminderStore(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)) {}

ReminderStore::~ReminderStore() = default;

void ReminderStore::setReminders(std::vector<Reminder> reminders) {
    if (m_reminders == reminders)
        return;
    m_reminders = std::move(reminders);
    emit remindersChanged();
}

std::vector<Reminder> ReminderStore::open() const {
    std::vector<Reminder> out;
    std::ranges::copy_if(m_reminders, std::back_inserter(out), [](const Reminder& r) { return !r.done; });
    std::ranges::stable_sort(out, {}, &Reminder::due);
    return out;
}

void ReminderStore::start() {
    if (m_started)
        return;
    m_started = true;
    load();
    applyFiredNote();
    schedule();
    SystemWake& wake = m_env.wake ? *m_env.wake : Platform::systemWake();
    connect(&wake, &SystemWake::woke, this, &ReminderStore::fireDue);
    wake.start();
}

std::optional<SaveFailure> ReminderStore::add(Reminder reminder) {
    std::vector<Reminder> list = m_reminders;
    list.push_back(std::move(reminder));
    // A reminder kept only in memory would be gone after a restart without a word.
    if (auto failure = save(list))
        return failure;
    setReminders(std::move(list));
    schedule();
    return std::nullopt;
}

std::optional<SaveFailure> ReminderStore::cancel(const std::string& id) {
    auto matches = [&](const Reminder& r) { return text::equalsIgnoringCase(r.id, id); };
    std::vector<Reminder> list = m_reminders;
    std::erase_if(list, matches);
    if (auto failure = save(list))
        return failure;
    if (m_pass) {
        // The pass goes on by index: what is removed before its place moves the rest down.
        auto removedBefore = [&](std::size_t index) {
            return static_cast<std::size_t>(
                std::count_if(m_reminders.begin(), m_reminders.begin() + index, matches));
        };
        m_pass->next -= removedBefore(m_pass->next);
        m_pass->end -= removedBefore(m_pass->end);
    }
    setReminders(std::move(list));
    schedule();
    return std::nullopt;
}

void ReminderStore::load() {
    // A file that cannot be read, or only in part, would be replaced by the next save: it is kept aside.
    const StoreFile file = storeFile(m_env.file);
    auto bytes = file.read();
    if (!bytes)
        return;
    ReminderList list = ReminderList::decode(*bytes);
    if (list.damaged)
        file.copyAside(*bytes, std::to_string(list.reminders.size()) + " reminders kept");
    const TimePoint oldest = m_env.now() - std::chrono::duration<double>(kKeepDoneSeconds);
    std::erase_if(list.reminders, [&](const Reminder& r) { return r.done && !(r.due > oldest); });
    setReminders(std::move(list.reminders));
}

std::optional<SaveFailure> ReminderStore::save(const std::vector<Reminder>& list) {
    try {
        files::createDirectories(m_env.file.parent_path(), 0700);
        files::atomicWrite(m_env.file, ReminderList::encode(list), 0600);
    } catch (const files::FileError& error) {
        qCWarning(lcReminders).noquote() << "could not save reminders:" << error.what();
        const SaveFailure failure = SaveFailure::fromErrno(error.errorNumber(), error.what());
        emit saveFailed(failure);
        return failure;
    }
    // Every save writes the whole list as it is in memory, firings included.
    if (!m_unsavedFirings.empty()) {
        m_unsavedFirings.clear();
        m_retrySave.reset();
        if (!m_env.firedNote.empty())
            ::unlink(m_env.firedNote.c_str());
    }
    emit saved();
    return std::nullopt;
}

void ReminderStore::saveFirings() {
    if (!save(m_reminders))
        return;
    if (!m_env.firedNote.empty()) {
        try {
            files::createDirectories(m_env.firedNote.parent_path(), 0700);
            files::atomicWrite(m_env.firedNote, ReminderList::encode(m_unsavedFirings), 0600);
        } catch (const files::FileError& error) {
            qCWarning(lcReminders).noquote() << "could not note the reminders that fired:" << error.what();
        }
    }
    if (!m_retrySave)
        m_retrySave = Platform::clock().schedule(kRetrySaveSeconds, true, [this] { save(m_reminders); });
}

void ReminderStore::applyFiredNote() {
    if (m_env.firedNote.empty())
        return;
    std::string bytes;
    try {
        bytes = files::readRegularFile(m_env.firedNote, kMaxFileBytes);
    } catch (const files::FileError&) {
        return;
    }
    const std::vector<Reminder> fired = ReminderList::decode(bytes).reminders;
    const TimePoint now = m_env.now();
    const Calendar calendar = m_env.calendar();
    std::vector<Reminder> list = m_reminders;
    std::vector<Reminder> applied;
    for (const Reminder& before : fired) {
        // Each noted firing moves the one reminder it was, as the file still has it, on.
        const auto match = std::ranges::find(list, before);
        if (match == list.end())
            continue;
        advance(*match, now, calendar);
        applied.push_back(before);
    }
    if (applied.empty()) {
        ::unlink(m_env.firedNote.c_str());
        return;
    }
    qCInfo(lcReminders) << applied.size() << "reminders had fired before the last quit";
    setReminders(std::move(list));
    m_unsavedFirings = std::move(applied);
    saveFirings();
}

void ReminderStore::advance(Reminder& reminder, TimePoint now, const Calendar& calendar) {
    if (auto next = reminder.nextOccurrence(now, calendar))
        reminder.due = *next;
    else
        reminder.done = true;
}

void ReminderStore::schedule() {
    m_timer.reset();
    // A pass under way schedules when it ends.
    if (m_pass)
        return;
    // The first of the earliest open ones, as open() would list it, without copying a long list.
    const Reminder* first = nullptr;
    for (const Reminder& r : m_reminders) {
        if (!r.done && (!first || r.due < first->due))
            first = &r;
    }
    if (!first)
        return;
    double delay = (first->due - m_env.now()).count();
    if (!(delay >= kMinimumDelay))
        delay = kMinimumDelay;
    if (delay > kLongestTimerStep) {
        m_timer = Platform::clock().schedule(kLongestTimerStep, false, [this] { schedule(); });
        return;
    }
    m_timer = Platform::clock().schedule(delay, false, [this] { fireDue(); });
}

void ReminderStore::fireDue() {
    if (m_pass)
        return;
    m_timer.reset();
    const TimePoint now = m_env.now();
    Pass pass{now, now + std::chrono::duration<double>(kFiringGrace), m_env.calendar()};
    // Over the list as it is now: what a firing adds is for the next pass.
    pass.end = m_reminders.size();
    pass.slice = std::max(kSliceReminders, (pass.end + kSlicesPerPass - 1) / kSlicesPerPass);
    std::size_t due = 0;
    std::vector<std::string> firstTexts;
    for (const Reminder& r : m_reminders) {
        if (r.done || r.due > pass.limit)
            continue;
        if (++due <= kNoticeTexts)
            firstTexts.push_back(r.text);
    }
    if (due == 0) {
        schedule();
        return;
    }
    pass.separately = due <= kSeparateNotices;
    m_pass = std::move(pass);
    if (!m_pass->separately)
        fireTogether(due, firstTexts);
    fireSlice();
}

void ReminderStore::fireSlice() {
    Pass& pass = *m_pass;
    const std::size_t stop = std::min(pass.end, pass.next + pass.slice);
    bool fired = false;
    for (; pass.next < stop; ++pass.next) {
        if (m_reminders[pass.next].done || m_reminders[pass.next].due > pass.limit)
            continue;
        // By index, never by id: two reminders may share one (a hand-edited file, a tool that sent
        // the same reminder twice), and each must be done when it has fired.
        Reminder reminder = m_reminders[pass.next];
        if (pass.separately)
            fire(reminder);
        m_unsavedFirings.push_back(reminder);
        advance(reminder, pass.now, pass.calendar);
        m_reminders[pass.next] = std::move(reminder);
        fired = true;
    }
    if (fired) {
        emit remindersChanged();
        // What fired stays done in memory even if the disk refuses it, and the file is offered it
        // again until it takes it.
        saveFirings();
    }
    if (pass.next < pass.end) {
        m_sliceTimer = Platform::clock().schedule(kSlicePause, false, [this] { fireSlice(); });
        return;
    }
    m_pass.reset();
    m_sliceTimer.reset();
    schedule();
}

void ReminderStore::fire(const Reminder& reminder) {
    QString text = qs(reminder.text);
    qCInfo(lcReminders) << "reminder fired";
    if (m_env.hud) {
        // The whole text: the notch ends what does not fit in "…" and holds the rest in its tooltip.
        HUDModel::HUD hud{kBell, std::nullopt, text, Palette::gold()};
        m_env.hud->show(hud, kHUDSeconds);
    }
    emit petAlert();
    if (m_env.chat)
        m_env.chat->note(text, kBell);
    Notifications& notifications = m_env.notifications ? *m_env.notifications : Platform::notifications();
    notifications.post(QStringLiteral("Reminder"), text);
}

void ReminderStore::fireTogether(std::size_t count, const std::vector<std::string>& firstTexts) {
    const QString title = QStringLiteral("%1 reminders").arg(count);
    const QString body = qs(remindersDueTogether(firstTexts, count));
    qCInfo(lcReminders) << count << "reminders fired together";
    if (m_env.hud)
        m_env.hud->show({kBell, std::nullopt, title, Palette::gold()}, kHUDSeconds);
    emit petAlert();
    if (m_env.chat)
        m_env.chat->note(title + QStringLiteral(":\n") + body, kBell);
    Notifications& notifications = m_env.notifications ? *m_env.notifications : Platform::notifications();
    notifications.post(title, body);
}

QString ReminderStore::dueLabel(const Reminder& reminder) {
    // The time reads as every other time the app shows, the calendar's events' among them.
    return qs(reminderDueLabel(reminder, dates::now(), Calendar::current(), {}, [](int hour, int minute) {
        return shortTime(QTime(hour, minute)).toStdString();
    }));
}

} // namespace kivro
