#include "../Shell/FakeDesktop.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Kit/Palette.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/StoreFile.h"

#include "ScratchDisk.h"
#include "StoreFixtures.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>

using namespace kivro;
using Repeat = Reminder::Repeat;
using Seconds = std::chrono::duration<double>;

namespace {

const Calendar london("Europe/London");

TimePoint at(int d, int h, int mi = 0) {
    return *london.date(2026, 9, d, h, mi);
}

// A store on a fake monotonic clock and a wall clock the test sets: advancing the fake clock moves both,
// as while the computer is awake; `sleep` moves only the wall clock, as a suspend does.
class ReminderStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        file = test::makeTempDir("data") / "Kivro" / "reminders.json";
    }

    std::unique_ptr<ReminderStore> makeStore() {
        ReminderStore::Environment env;
        env.file = file;
        env.firedNote = firedNote;
        env.now = [this] { return wallStart + Seconds(desktop.clock->now() - clockStart + slept); };
        env.calendar = [] { return london; };
        env.hud = &hud;
        env.chat = &chat;
        env.notifications = &notifications;
        env.wake = &wake;
        return std::make_unique<ReminderStore>(std::move(env));
    }

    TimePoint now() const { return wallStart + Seconds(desktop.clock->now() - clockStart + slept); }
    Reminder reminder(const std::string& text, TimePoint due, std::optional<Repeat> rule = std::nullopt) {
        return Reminder(Reminder::newID(), text, due, rule);
    }
    std::vector<QString> bodies() const {
        std::vector<QString> out;
        for (const auto& posted : notifications.posted)
            out.push_back(posted.body);
        return out;
    }
    ReminderList onDisk() const { return ReminderList::decode(test::readFile(file)); }
    // A reminders file whose one good reminder says `text`, followed by one that cannot be read.
    std::string damaged(const std::string& text) {
        return "[" + reminder(text, now() + Seconds(3600)).toJson().dump() + R"(,{"id":"bad"}])";
    }

    test::FakeDesktop desktop;
    std::filesystem::path file;
    std::filesystem::path firedNote;
    TimePoint wallStart = at(16, 15, 30);
    double clockStart = 1000.0; // FakeClock's start
    double slept = 0;
    HUDModel hud;
    ChatModel chat;
    FakeNotifications notifications;
    FakeSystemWake wake;
};

} // namespace

TEST_F(ReminderStoreTest, APastReminderFiresHalfASecondLaterEverywhere) {
    auto store = makeStore();
    store->start();
    QSignalSpy alerts(store.get(), &ReminderStore::petAlert);
    store->add(reminder("Stretch the legs and the back", now() - Seconds(60)));
    desktop.clock->advance(0.4);
    EXPECT_TRUE(notifications.posted.empty());
    desktop.clock->advance(0.1);
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0],
              (FakeNotifications::Posted{"Reminder", "Stretch the legs and the back"}));
    EXPECT_EQ(alerts.count(), 1);
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(*hud.current(), (HUDModel::HUD{"bell.fill", std::nullopt,
                                             QString("Stretch the legs and the back"), Palette::gold()}))
        << "whole: the notch ends what does not fit in an ellipsis";
    ASSERT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.messages()[0].text, "Stretch the legs and the back");
    EXPECT_EQ(chat.messages()[0].symbol, "bell.fill");
    EXPECT_TRUE(store->reminders()[0].done);
    EXPECT_TRUE(onDisk().reminders.at(0).done);
    EXPECT_FALSE(store->hasTimer());
    desktop.clock->advance(8);
    EXPECT_FALSE(hud.current());
}

TEST_F(ReminderStoreTest, TiesFireInListOrderAndTheGraceTakesTheNearlyDue) {
    auto store = makeStore();
    store->start();
    TimePoint due = now() + Seconds(10);
    store->add(reminder("Later one", due + Seconds(0.8)));
    store->add(reminder("First", due));
    store->add(reminder("Second", due));
    store->add(reminder("Too late", due + Seconds(1.5)));
    EXPECT_EQ(store->open()[0].text, "First");
    EXPECT_EQ(store->open()[1].text, "Second");
    desktop.clock->advance(10);
    EXPECT_EQ(bodies(), (std::vector<QString>{"Later one", "First", "Second"}));
    EXPECT_EQ(hud.current()->label, "Second");
    desktop.clock->advance(1.4);
    EXPECT_EQ(notifications.posted.size(), 3u);
    desktop.clock->advance(0.1);
    EXPECT_EQ(bodies(), (std::vector<QString>{"Later one", "First", "Second", "Too late"}));
}

TEST_F(ReminderStoreTest, AMissedDailyReminderFiresOnceOnWakeAndMovesToTomorrow) {
    wallStart = at(16, 8, 0);
    auto store = makeStore();
    store->start();
    EXPECT_TRUE(wake.started);
    store->add(reminder("Stand up", at(16, 9), Repeat::daily()));
    slept = 2.5 * 3600; // asleep from 08:00 to 10:30: the timer did not run
    wake.wake();
    EXPECT_EQ(bodies(), (std::vector<QString>{"Stand up"}));
    EXPECT_EQ(store->reminders()[0].due, at(17, 9));
    EXPECT_FALSE(store->reminders()[0].done);
    EXPECT_EQ(onDisk().reminders.at(0).due, at(17, 9));
    wake.wake();
    EXPECT_EQ(notifications.posted.size(), 1u);
}

TEST_F(ReminderStoreTest, ManyPastDueRemindersMakeOneNoticeAndAreSavedSliceBySlice) {
    // Back after a long time away: 2,500 fell due meanwhile, one is still to come.
    files::createDirectories(file.parent_path());
    std::vector<Reminder> list;
    for (int i = 0; i < 2500; ++i)
        list.push_back(reminder("Due " + std::to_string(i), now() - Seconds(60 * (i + 1))));
    list.push_back(reminder("Later", now() + Seconds(86400)));
    test::writeFile(file, ReminderList::encode(list));
    auto countDone = [](const std::vector<Reminder>& reminders) {
        return std::ranges::count_if(reminders, &Reminder::done);
    };

    auto store = makeStore();
    store->start();
    QSignalSpy alerts(store.get(), &ReminderStore::petAlert);
    desktop.clock->advance(0.5);
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0],
              (FakeNotifications::Posted{"2500 reminders", "Due 0\nDue 1\nDue 2\nand 2497 more"}));
    EXPECT_EQ(hud.current()->label, "2500 reminders");
    EXPECT_EQ(alerts.count(), 1);
    ASSERT_EQ(chat.messages().size(), 1u);
    EXPECT_EQ(chat.messages()[0].text, "2500 reminders:\nDue 0\nDue 1\nDue 2\nand 2497 more");
    // The first slice is on disk before the next begins, so a quit now loses none of it.
    EXPECT_TRUE(store->isCatchingUp());
    EXPECT_EQ(countDone(onDisk().reminders), 1000);

    // Cancelling one the pass has passed leaves none of the others behind.
    store->cancel(list[10].id);
    desktop.clock->advance(1);
    EXPECT_FALSE(store->isCatchingUp());
    EXPECT_EQ(countDone(onDisk().reminders), 2499);
    EXPECT_EQ(notifications.posted.size(), 1u);
    EXPECT_TRUE(store->hasTimer());
    EXPECT_EQ(store->open().size(), 1u);
}

TEST_F(ReminderStoreTest, AQuitDuringTheCatchUpLeavesOnlyTheRestForTheNextLaunch) {
    files::createDirectories(file.parent_path());
    std::vector<Reminder> list;
    for (int i = 0; i < 2500; ++i)
        list.push_back(reminder("Due " + std::to_string(i), now() - Seconds(60)));
    test::writeFile(file, ReminderList::encode(list));
    {
        auto store = makeStore();
        store->start();
        desktop.clock->advance(0.5);
        ASSERT_TRUE(store->isCatchingUp());
    }
    auto again = makeStore();
    again->start();
    desktop.clock->advance(2);
    ASSERT_EQ(notifications.posted.size(), 2u);
    EXPECT_EQ(notifications.posted[1].summary, "1500 reminders");
    EXPECT_TRUE(again->open().empty());
}

TEST_F(ReminderStoreTest, TwoRemindersSharingAnIdEachFireOnce) {
    // A hand-edited file, or a tool that sent the same reminder twice.
    files::createDirectories(file.parent_path());
    Reminder first = reminder("Twice", now() - Seconds(60));
    Reminder second = first;
    second.text = "Twice again";
    test::writeFile(file, ReminderList::encode({first, second}));
    auto store = makeStore();
    store->start();
    desktop.clock->advance(5);
    EXPECT_EQ(bodies(), (std::vector<QString>{"Twice", "Twice again"}));
    for (const Reminder& r : onDisk().reminders)
        EXPECT_TRUE(r.done);
    EXPECT_FALSE(store->hasTimer());
}

TEST_F(ReminderStoreTest, DoneRemindersAreKeptForAWeek) {
    files::createDirectories(file.parent_path());
    std::vector<Reminder> list{reminder("Six days", now() - Seconds(6 * 86400)),
                               reminder("Eight days", now() - Seconds(8 * 86400)),
                               reminder("Open and old", now() - Seconds(8 * 86400))};
    list[0].done = list[1].done = true;
    test::writeFile(file, ReminderList::encode(list));
    auto store = makeStore();
    store->start();
    ASSERT_EQ(store->reminders().size(), 2u);
    EXPECT_EQ(store->reminders()[0].text, "Six days");
    EXPECT_EQ(store->reminders()[1].text, "Open and old");
}

TEST_F(ReminderStoreTest, CancellingTheOnlyReminderLeavesNoTimer) {
    auto store = makeStore();
    store->start();
    EXPECT_FALSE(store->hasTimer());
    Reminder r = reminder("Call mom", now() + Seconds(3600));
    store->add(r);
    EXPECT_TRUE(store->hasTimer());
    store->cancel(r.id);
    EXPECT_FALSE(store->hasTimer());
    EXPECT_TRUE(store->reminders().empty());
    EXPECT_EQ(test::readFile(file), "[]");
    desktop.clock->advance(7200);
    EXPECT_TRUE(notifications.posted.empty());
}

TEST_F(ReminderStoreTest, OneBadElementKeepsTheRestAndACopyOfTheFile) {
    files::createDirectories(file.parent_path());
    const std::string good = reminder("Keep me", now() + Seconds(3600)).toJson().dump();
    const std::string bytes =
        "[" + good +
        R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"bad","due":"soon","done":false}])";
    test::writeFile(file, bytes);
    auto store = makeStore();
    store->start();
    ASSERT_EQ(store->reminders().size(), 1u);
    EXPECT_EQ(store->reminders()[0].text, "Keep me");
    EXPECT_EQ(test::readFile(file.string() + ".corrupt"), bytes);
    EXPECT_EQ(files::permissions(file.string() + ".corrupt"), 0600u);
    store->add(reminder("New", now() + Seconds(60)));
    ReminderList saved = onDisk();
    EXPECT_FALSE(saved.damaged);
    EXPECT_EQ(saved.reminders.size(), 2u);
}

TEST_F(ReminderStoreTest, AnUnreadableFileIsMovedAsideNotReplaced) {
    files::createDirectories(file.parent_path());
    const std::string bytes = "[" + reminder("Keep me", now() + Seconds(60)).toJson().dump() + "]";
    test::writeFile(file, bytes);
    ::chmod(file.c_str(), 0);
    if (files::readFile(file))
        GTEST_SKIP() << "running as a user who reads every file";
    auto store = makeStore();
    store->start();
    store->add(reminder("New", now() + Seconds(60)));
    ::chmod((file.string() + ".corrupt").c_str(), 0600);
    EXPECT_EQ(test::readFile(file.string() + ".corrupt"), bytes);
    EXPECT_EQ(onDisk().reminders.size(), 1u);
}

TEST_F(ReminderStoreTest, WhatIsNoRegularFileIsSetAsideWithoutBeingRead) {
    const std::filesystem::path aside = file.string() + ".corrupt";
    for (test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::name(kind));
        std::filesystem::remove_all(file.parent_path());
        if (!test::makeNotAFile(file, kind)) {
            std::cout << "cannot make a " << test::name(kind) << " here\n";
            continue;
        }
        test::CoreLogCapture log;
        auto store = makeStore();
        store->start();
        EXPECT_TRUE(store->reminders().empty());
        EXPECT_EQ(test::typeAt(aside), test::fileType(kind));
        EXPECT_NE(log.text().find("reminders file " + file.string() + " could not be read"),
                  std::string::npos)
            << log.text();
        store->add(reminder("New", now() + Seconds(60)));
        EXPECT_EQ(onDisk().reminders.size(), 1u);
    }
}

TEST_F(ReminderStoreTest, PartlyDamagedFilesInARowAreEachCopiedWithTheirMode) {
    files::createDirectories(file.parent_path());
    const std::string first = damaged("First"), second = damaged("Second");
    test::writeFile(file, first);
    ::chmod(file.c_str(), 0600);
    makeStore()->start();
    test::writeFile(file, second);
    ::chmod(file.c_str(), 0400);
    auto store = makeStore();
    store->start();
    ASSERT_EQ(store->reminders().size(), 1u);
    EXPECT_EQ(store->reminders()[0].text, "Second");
    EXPECT_EQ(test::readFile(file.string() + ".corrupt"), second);
    EXPECT_EQ(test::readFile(file.string() + ".corrupt.1"), first);
    EXPECT_EQ(files::permissions(file.string() + ".corrupt"), 0400u);
    EXPECT_EQ(files::permissions(file.string() + ".corrupt.1"), 0600u);
}

TEST_F(ReminderStoreTest, TheSameDamagedFileAtEveryLaunchIsCopiedOnce) {
    files::createDirectories(file.parent_path());
    const std::string older = damaged("Older"), current = damaged("Current");
    test::writeFile(file, older);
    makeStore()->start();
    test::writeFile(file, current);
    // Launches that change nothing leave the damaged file in place for the next one.
    for (std::size_t launch = 0; launch < StoreFile::kKeptCopies + 1; ++launch) {
        auto store = makeStore();
        store->start();
        ASSERT_EQ(store->reminders().size(), 1u);
    }
    EXPECT_EQ(test::readFile(file.string() + ".corrupt"), current);
    EXPECT_EQ(test::readFile(file.string() + ".corrupt.1"), older);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".corrupt.2"));
}

TEST_F(ReminderStoreTest, AChangeTheDiskRefusesIsNotMadeAndSaysWhy) {
    test::ScratchDisk disk(file.parent_path());
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        std::filesystem::remove(file);
        auto store = makeStore();
        store->start();
        const Reminder kept = reminder("Water the plants", now() + Seconds(600));
        ASSERT_FALSE(store->add(kept));
        const std::string saved = test::readFile(file);
        QSignalSpy failed(store.get(), &ReminderStore::saveFailed);
        QSignalSpy changed(store.get(), &ReminderStore::remindersChanged);
        disk.refuse(refusal);

        const auto added = store->add(reminder("Call the bank", now() + Seconds(60)));
        ASSERT_TRUE(added);
        EXPECT_EQ(added->kind, test::kind(refusal));
        const auto cancelled = store->cancel(kept.id);
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(cancelled->kind, test::kind(refusal));
        EXPECT_EQ(store->reminders(), std::vector<Reminder>{kept}) << "the list is what the file holds";
        EXPECT_EQ(test::readFile(file), saved);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(failed.count(), 2);

        disk.allow(refusal);
        EXPECT_FALSE(store->cancel(kept.id));
        EXPECT_TRUE(onDisk().reminders.empty());
    }
}

// A reminder that fires while the disk refuses its done mark tells the user once: not again in
// this run, not again after a restart, and the mark reaches the file once the disk takes it.
TEST_F(ReminderStoreTest, AFiringTheDiskRefusesIsToldOnceAndSavedLater) {
    test::ScratchDisk disk(file.parent_path());
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    const std::filesystem::path note = test::makeTempDir("run") / "reminders-fired.json";
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        std::filesystem::remove(file);
        notifications.posted.clear();
        firedNote = note;
        auto store = makeStore();
        store->start();
        const Reminder once = reminder("Call the bank", now() + Seconds(60));
        const Reminder daily = reminder("Take the pills", now() + Seconds(60), Repeat::daily());
        ASSERT_FALSE(store->add(once));
        ASSERT_FALSE(store->add(daily));
        const std::string before = test::readFile(file);
        const TimePoint tomorrow = *daily.nextOccurrence(daily.due, london);
        disk.refuse(refusal);

        desktop.clock->advance(60);
        EXPECT_EQ(bodies(), (std::vector<QString>{"Call the bank", "Take the pills"})) << "on time";
        EXPECT_EQ(test::readFile(file), before) << "the disk took nothing";
        desktop.clock->advance(ReminderStore::kRetrySaveSeconds * 2);
        EXPECT_EQ(notifications.posted.size(), 2u) << "not twice in one run";

        // A restart before the disk takes the mark: the note in the runtime folder holds it.
        store.reset();
        auto restarted = makeStore();
        restarted->start();
        desktop.clock->advance(1);
        EXPECT_EQ(notifications.posted.size(), 2u) << "not again after a restart";
        ASSERT_EQ(restarted->open().size(), 1u);
        EXPECT_EQ(restarted->open()[0].due, tomorrow) << "the daily one moved on";

        disk.allow(refusal);
        desktop.clock->advance(ReminderStore::kRetrySaveSeconds);
        const ReminderList saved = onDisk();
        ASSERT_EQ(saved.reminders.size(), 2u);
        EXPECT_TRUE(saved.reminders[0].done);
        EXPECT_EQ(saved.reminders[1].due, tomorrow);
        EXPECT_FALSE(std::filesystem::exists(note)) << "the note goes once the file says it all";
        restarted.reset();
        auto third = makeStore();
        third->start();
        desktop.clock->advance(1);
        EXPECT_EQ(notifications.posted.size(), 2u);
        firedNote.clear();
    }
}

TEST_F(ReminderStoreTest, TheFileIsPrivateAndSurvivesARestart) {
    const mode_t saved = ::umask(022);
    auto store = makeStore();
    store->start();
    store->add(reminder("Water the plants", now() + Seconds(600), Repeat::weekly(4)));
    ::umask(saved);
    EXPECT_EQ(files::permissions(file), 0600u);
    EXPECT_EQ(files::permissions(file.parent_path()), 0700u);
    EXPECT_EQ(test::readFile(file).find('\n'), std::string::npos);

    auto again = makeStore();
    again->start();
    EXPECT_EQ(again->reminders(), store->reminders());
    EXPECT_TRUE(again->hasTimer());
}

TEST_F(ReminderStoreTest, AFarReminderIsReachedInTimerSteps) {
    auto store = makeStore();
    store->start();
    store->add(reminder("Renew the passport", now() + Seconds(60 * 86400)));
    desktop.clock->advance(59 * 86400);
    EXPECT_TRUE(notifications.posted.empty());
    EXPECT_TRUE(store->hasTimer());
    desktop.clock->advance(86400);
    EXPECT_EQ(bodies(), (std::vector<QString>{"Renew the passport"}));
}

TEST_F(ReminderStoreTest, DueLabelsFollowTheRule) {
    Reminder weekly(Reminder::newID(), "x", dates::now(), Repeat::daily());
    EXPECT_TRUE(ReminderStore::dueLabel(weekly).startsWith("Every day at "));
    Reminder today(Reminder::newID(), "x", dates::now());
    EXPECT_TRUE(ReminderStore::dueLabel(today).startsWith("Today at "));
}
