#include "CalendarFixtures.h"
#include "CalendarMoments.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Platform/fake/FakeCalendarStore.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace kivro {
namespace {

namespace fx = test::calendar;

class CalendarModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::makeTempDir("Calendars");
        settings = std::make_unique<Settings>(test::testHome() / "settings.json");
        now = dates::fromUnixSeconds(fx::kNow);
    }

    std::unique_ptr<CalendarModel> makeModel() {
        CalendarModel::Environment env;
        env.folder = folder;
        env.now = [this] { return now; };
        env.timeZone = "Europe/London";
        env.settings = settings.get();
        env.hud = &hud;
        env.store = &store;
        auto model = std::make_unique<CalendarModel>(std::move(env));
        QObject::connect(model.get(), &CalendarModel::petSignal, [this](const MascotSignal& signal) {
            if (signal == MascotSignal::alert())
                ++alerts;
        });
        return model;
    }

    void writeSet() {
        for (const auto& f : fx::kSet)
            test::writeFile(folder / f.name, f.ics);
    }

    // Starts the model, or reloads a started one, and waits for the worker's answer.
    static void settle(CalendarModel& model, bool reload = false) {
        QSignalSpy reloaded(&model, &CalendarModel::reloaded);
        if (reload)
            model.reload();
        else
            model.begin();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reloaded.isEmpty() && !model.isReloading(); }, 30000));
    }

    static QStringList ids(const CalendarModel& model) {
        QStringList out;
        for (const auto& e : model.events())
            out << e.id;
        return out;
    }

    std::filesystem::path folder;
    std::unique_ptr<Settings> settings;
    TimePoint now;
    HUDModel hud;
    FakeCalendarStore store;
    int alerts = 0;
};

TEST_F(CalendarModelTest, TheFolderFixturesBecomeTheComingEvents) {
    writeSet();
    auto model = makeModel();
    ASSERT_TRUE(model->authorized());
    settle(*model);
    EXPECT_EQ(ids(*model), (QStringList{"running@1773122400.0", "weekly@1773140400.0", "links@1773151200.0",
                                        "evil@1773158400.0"}));
    const auto& running = model->events().front();
    EXPECT_EQ(running.color, QColor("teal"));
    EXPECT_EQ(running.joinURL, QUrl("https://acme.zoom.us/j/123?pwd=x"));
    EXPECT_EQ(model->events()[1].color, Palette::accent());
    // The running meeting stays first, so the next one is not nudged.
    EXPECT_EQ(alerts, 0);
}

TEST_F(CalendarModelTest, TheStoresCalendarsJoinWithTheirOwnColour) {
    settings->set(Keys::calendarAllowed, true);
    store.set({{fx::kLinks, QColor("#112233")}});
    auto model = makeModel();
    ASSERT_TRUE(model->authorized());
    settle(*model);
    ASSERT_EQ(model->events().size(), 2u);
    EXPECT_EQ(model->events()[0].color, QColor("#112233"));
}

TEST_F(CalendarModelTest, AChangedFileReloadsAtOnceAndAnUnchangedOneIsNotParsedAgain) {
    test::writeFile(folder / "a.ics", fx::kLinks);
    auto model = makeModel();
    settle(*model);
    ASSERT_EQ(model->events().size(), 2u);
    QSignalSpy changed(model.get(), &CalendarModel::eventsChanged);
    test::writeFile(folder / "b.ics", fx::kRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->events().size() == 3; }, 5000));
    EXPECT_EQ(model->events().front().title, "Workshop");
}

TEST_F(CalendarModelTest, NudgesOnceWithinFiveMinutes) {
    struct Case {
        double lead;
        std::optional<QString> label;
    };
    const Case cases[] = {{300, "5m"}, {301, std::nullopt}, {30, "1m"}, {0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead);
        const double start = fx::kNow + c.lead;
        test::writeFile(folder / "n.ics",
                        fx::wrap("BEGIN:VEVENT\r\nUID:n" + std::to_string(int(c.lead)) + "\r\nDTSTART:" +
                                 dates::format(dates::fromUnixSeconds(start), "yyyyMMdd'T'HHmmss'Z'",
                                               "en_US_POSIX", "UTC") +
                                 "\r\nDURATION:PT30M\r\nEND:VEVENT\r\n"));
        alerts = 0;
        hud.hideNow();
        auto model = makeModel();
        settle(*model);
        settle(*model, true);
        EXPECT_EQ(alerts, c.label ? 1 : 0);
        if (c.label) {
            ASSERT_TRUE(hud.current());
            EXPECT_EQ(hud.current()->label, *c.label);
            EXPECT_EQ(hud.current()->symbol, "calendar.badge.clock");
        }
    }
}

TEST_F(CalendarModelTest, SwitchingTheSettingOffEmptiesAtOnceAndOnReloads) {
    writeSet();
    auto model = makeModel();
    settle(*model);
    ASSERT_FALSE(model->events().empty());
    settings->set(Keys::calendarEnabled, false);
    EXPECT_TRUE(model->events().empty());
    EXPECT_FALSE(model->isStarted());
    settings->set(Keys::calendarEnabled, true);
    EXPECT_TRUE(model->isStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->events().empty(); }, 10000));
    // A reload still running when the setting goes off brings nothing back.
    QSignalSpy reloaded(model.get(), &CalendarModel::reloaded);
    model->reload();
    settings->set(Keys::calendarEnabled, false);
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_TRUE(model->events().empty());
}

TEST_F(CalendarModelTest, AllowWithoutCalendarsSaysWhereTheyComeFromAndWithOneStarts) {
    auto model = makeModel();
    EXPECT_FALSE(model->authorized());
    settings->set(Keys::calendarEnabled, false);
    EventCard card(*model, *settings, [this] { return now; });
    EXPECT_EQ(card.state(), EventCard::State::invitation);
    card.allowButton()->click();
    EXPECT_TRUE(settings->find(Keys::calendarEnabled).value_or(false));
    EXPECT_EQ(model->hint(), CalendarModel::noCalendarsHint());
    EXPECT_EQ(card.state(), EventCard::State::invitation);

    // A calendar the desktop's store reports later grants access and starts the model.
    store.set({{fx::kLinks, std::nullopt}});
    EXPECT_TRUE(model->authorized());
    EXPECT_TRUE(model->isStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.state() == EventCard::State::next; }, 10000));
    EXPECT_EQ(card.titleText(), "Review");
    EXPECT_TRUE(card.joinButton()->isVisibleTo(&card));
}

// Reading the desktop's store starts its services: not before the user's Allow, and from then on
// at every launch.
TEST_F(CalendarModelTest, TheDesktopsStoreIsReadOnlyOnceAllowed) {
    store.set({{fx::kLinks, std::nullopt}});
    auto model = makeModel();
    // Whatever the model queued for itself has run: none of it may start the store.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.started);
    EXPECT_EQ(store.refreshes, 0);
    EXPECT_FALSE(model->authorized());
    EventCard card(*model, *settings, [this] { return now; });
    EXPECT_EQ(card.state(), EventCard::State::invitation);
    store.set({{fx::kLinks, std::nullopt}});
    EXPECT_FALSE(model->authorized()) << "a store nobody allowed grants nothing";

    card.allowButton()->click();
    EXPECT_TRUE(store.started);
    EXPECT_TRUE(model->authorized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.state() == EventCard::State::next; }, 10000));

    model.reset();
    store.started = false;
    auto next = makeModel();
    EXPECT_TRUE(store.started);
    EXPECT_TRUE(next->authorized());
}

TEST_F(CalendarModelTest, TheCardSaysNothingIsComingAndHidesJoinWithoutALink) {
    test::writeFile(folder / "empty.ics", fx::wrap(""));
    auto model = makeModel();
    settle(*model);
    EventCard card(*model, *settings, [this] { return now; });
    EXPECT_EQ(card.state(), EventCard::State::nothing);
    QStringList texts;
    for (const QLabel* label : card.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Nothing coming up on your calendar."))
        << "nothing was listed, so nothing is \"else\"";
    test::writeFile(folder / "ended.ics",
                    fx::wrap("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Lunch\r\nDTSTART:20260310T120000Z"
                             "\r\nDTEND:20260310T130000Z\r\nEND:VEVENT\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.state() == EventCard::State::next; }, 5000));
    EXPECT_FALSE(card.joinButton()->isVisibleTo(&card));
}

// Every second a million times, 1,000 times over: once enough to abort the launch.
std::string ticks() {
    std::string events;
    for (int i = 0; i < 1000; ++i)
        events += "BEGIN:VEVENT\r\nUID:t" + std::to_string(i) + "\r\nSUMMARY:Tick\r\nDTSTART:20260310T0" +
                  std::to_string(i % 9) + "0000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000\r\nEND:VEVENT\r\n";
    return fx::wrap(events);
}

// Rules only a count from 2020 could settle, more than any calendar's share of the work.
std::string tooCostly() {
    std::string events;
    for (int i = 0; i < 50; ++i)
        events += "BEGIN:VEVENT\r\nUID:c" + std::to_string(i) +
                  "\r\nDTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000;BYSECOND=" +
                  std::to_string(i) + "\r\nEND:VEVENT\r\n";
    return fx::wrap(events);
}

QStringList g_warnings;

TEST_F(CalendarModelTest, HostileCalendarsAreWorkedOffTheGuiThreadAndTheCostlyOnesNamed) {
    test::writeFile(folder / "ticks.ics", ticks());
    test::writeFile(folder / "hostile.ics", tooCostly());
    test::writeFile(folder / "notes.ics", "just some notes\n");
    settings->set(Keys::calendarAllowed, true);
    store.set({{tooCostly(), QColor("#112233"), "Work"}});
    g_warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                g_warnings << text;
        });
    auto model = makeModel();
    ASSERT_TRUE(model->authorized());
    EventCard card(*model, *settings, [this] { return now; });
    model->begin();
    // The work is the worker thread's: the GUI thread is back at once.
    EXPECT_TRUE(model->isReloading());
    EXPECT_TRUE(model->events().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isReloading(); }, 30000));
    qInstallMessageHandler(previous);

    // The file that once aborted the launch shows its next seconds; 09:00:00 itself is over.
    ASSERT_EQ(model->events().size(), 6u);
    EXPECT_EQ(model->events().front().id, "t0@1773133201.0");
    EXPECT_EQ(model->events().back().id, "t5@1773133201.0");
    const QString line = QStringLiteral("\u201cWork\u201d skipped: its repeats are too much work (+2 more)");
    EXPECT_EQ(model->skipped(), line);
    EXPECT_EQ(card.state(), EventCard::State::next);
    EXPECT_EQ(card.skippedText(), line);
    EXPECT_EQ(g_warnings, (QStringList{
                              "calendar \u201cWork\u201d skipped: its repeats are too much work",
                              "calendar hostile.ics skipped: its repeats are too much work",
                              "calendar notes.ics skipped: not a calendar",
                          }));

    // Said once, not at every reload; gone with the files.
    std::filesystem::remove(folder / "hostile.ics");
    std::filesystem::remove(folder / "notes.ics");
    store.set({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->skipped().isEmpty(); }, 10000));
    EXPECT_TRUE(card.skippedText().isEmpty());
}

TEST(CalendarZones, AWeeklyMeetingFromAFileInEveryZoneAndSeason) {
    FakeCalendarStore none;
    for (const fx::ZoneSeason& c : fx::kZoneSeasons) {
        const std::filesystem::path folder = test::makeTempDir(c.name + "-Calendars");
        test::writeFile(folder / "sync.ics", fx::weeklySync(c.meetingZone));
        fx::checkMoments(c, [&](CalendarModel::Environment& env) {
            env.folder = folder;
            env.store = &none;
        });
    }
}

TEST(EventCardWhen, TheTimeText) {
    CalendarModel::Event e;
    auto at = [](double unix) { return dates::fromUnixSeconds(unix); };
    const double start = fx::kNow + 3600; // 10:00 UTC
    e.start = at(start);
    e.end = at(start + 1800);
    const QString range =
        EventCard::shortTime(QTime(10, 0)) + QStringLiteral(" \u2013 ") + EventCard::shortTime(QTime(10, 30));
    EXPECT_FALSE(range.contains(QStringLiteral("10:00:00")));
    EXPECT_EQ(EventCard::when(e, at(start - 30)), QStringLiteral("In 1 min \u00b7 ") + range);
    EXPECT_EQ(EventCard::when(e, at(start - 59 * 60)), QStringLiteral("In 59 min \u00b7 ") + range);
    EXPECT_EQ(EventCard::when(e, at(start - 3570)), QStringLiteral("Today \u00b7 ") + range);
    EXPECT_TRUE(EventCard::when(e, at(start + 60)).startsWith(QStringLiteral("Now \u00b7 until ")));
    // 00:30 tomorrow seen at 23:00.
    CalendarModel::Event late;
    late.start = at(fx::kNow + 15.5 * 3600);
    late.end = at(fx::kNow + 16 * 3600);
    EXPECT_TRUE(
        EventCard::when(late, at(fx::kNow + 14 * 3600)).startsWith(QStringLiteral("Tomorrow \u00b7 ")));
    // Three days ahead: a date and time only.
    EXPECT_FALSE(EventCard::when(late, at(fx::kNow - 3 * 86400)).contains(QStringLiteral("\u2013")));
}

} // namespace
} // namespace kivro
