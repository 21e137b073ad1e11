#include "Kivro/Chat/ReminderStore.h"

#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/Notifications.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/SystemWake.h"
#include "Kivro/Shell/HUDModel.h"
#include "Kivro/Shell/Palette.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/StoreFile.h"
#include "KivroCore/Text/Unicode.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcReminders, "com.nelu.kivro.reminders")

const QString kBell = QStringLiteral("bell.fill");

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

StoreFile storeFile(const std::filesystem::path& file) {
    return StoreFile(file, {"reminders file", "reminders", ".corrupt", ReminderStore::kMaxFileBytes});
}

} // namespace

std::filesystem::path ReminderStore::defaultFile() {
    return Platform::productPaths().productFolder() / "reminders.json";
}

std::size_t ReminderStore::removeLeftovers(const std::filesystem::path& file) {
    return storeFile(file).removeTempFiles();
}

ReminderStore& ReminderStore::shared() {
    static ReminderStore* instance = [] {
        Environment env;
        env.file = defaultFile();
        env.hud = &HUDModel::shared();
        env.chat = &ChatModel::shared();
        return new ReminderStore(std::move(env));
    }();
    return *instance;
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
    schedule();
    SystemWake& wake = m_env.wake ? *m_env.wake : Platform::systemWake();
    connect(&wake, &SystemWake::woke, this, &ReminderStore::fireDue);
    wake.start();
}

void ReminderStore::add(Reminder reminder) {
    std::vector<Reminder> list = m_reminders;
    list.push_back(std::move(reminder));
    setReminders(std::move(list));
    save();
    schedule();
}

void ReminderStore::cancel(const std::string& id) {
    std::vector<Reminder> list = m_reminders;
    std::erase_if(list, [&](const Reminder& r) { return text::equalsIgnoringCase(r.id, id); });
    setReminders(std::move(list));
    save();
    schedule();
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

void ReminderStore::save() {
    try {
        files::createDirectories(m_env.file.parent_path(), 0700);
        files::atomicWrite(m_env.file, ReminderList::encode(m_reminders), 0600);
    } catch (const files::FileError& error) {
        // The list in memory stays; the next change tries again.
        qCWarning(lcReminders).noquote() << "could not save reminders:" << error.what();
    }
}

void ReminderStore::schedule() {
    m_timer.reset();
    std::vector<Reminder> pending = open();
    if (pending.empty())
        return;
    double delay = (pending.front().due - m_env.now()).count();
    if (!(delay >= kMinimumDelay))
        delay = kMinimumDelay;
    if (delay > kLongestTimerStep) {
        m_timer = Platform::clock().schedule(kLongestTimerStep, false, [this] { schedule(); });
        return;
    }
    m_timer = Platform::clock().schedule(delay, false, [this] { fireDue(); });
}

void ReminderStore::fireDue() {
    const TimePoint now = m_env.now();
    const TimePoint limit = now + std::chrono::duration<double>(kFiringGrace);
    const Calendar calendar = m_env.calendar();
    // By index over the list as it is now: what a firing adds or removes must not upset the pass.
    const std::size_t count = m_reminders.size();
    bool fired = false;
    for (std::size_t i = 0; i < count && i < m_reminders.size(); ++i) {
        if (m_reminders[i].done || m_reminders[i].due > limit)
            continue;
        Reminder reminder = m_reminders[i];
        fire(reminder);
        fired = true;
        if (auto next = reminder.nextOccurrence(now, calendar))
            reminder.due = *next;
        else
            reminder.done = true;
        auto it = std::ranges::find(m_reminders, reminder.id, &Reminder::id);
        if (it != m_reminders.end())
            *it = reminder;
    }
    if (fired) {
        emit remindersChanged();
        save();
    }
    schedule();
}

void ReminderStore::fire(const Reminder& reminder) {
    QString text = qt(reminder.text);
    qCInfo(lcReminders) << "reminder fired";
    if (m_env.hud) {
        HUDModel::HUD hud{kBell, std::nullopt, qt(text::characterPrefix(reminder.text, kHUDLabelLength)),
                          Palette::gold()};
        m_env.hud->show(hud, kHUDSeconds);
    }
    emit petAlert();
    if (m_env.chat)
        m_env.chat->note(text, kBell);
    Notifications& notifications = m_env.notifications ? *m_env.notifications : Platform::notifications();
    notifications.post(QStringLiteral("Reminder"), text);
}

QString ReminderStore::dueLabel(const Reminder& reminder) {
    return qt(reminderDueLabel(reminder, dates::now(), Calendar::current()));
}

} // namespace kivro
