// GIO declares members named `signals`, which Qt defines as a keyword: GLib's headers come first.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "CalendarFixtures.h"
#include "CalendarMoments.h"
#include "DBusMock.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Platform/linux/CalendarModule/EdsCalendarStore.h"
#include "Kivro/Platform/linux/ModuleCalendarStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace kivro {
namespace {

namespace fx = test::calendar;

// The real calendar services (source registry and calendar factory) started by D-Bus activation on
// a bus of the test's own, so they live in the test's private home. Only they may be started there.
class EdsCalendarStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists("/usr/libexec/evolution-source-registry") ||
            !QFile::exists("/usr/libexec/evolution-calendar-factory"))
            GTEST_SKIP() << "evolution-data-server is not installed";
        bus = std::make_unique<test::PrivateBus>("eds",
                                                 QStringList{"org.gnome.evolution.dataserver.Sources5",
                                                             "org.gnome.evolution.dataserver.Calendar8",
                                                             "org.gnome.evolution.dataserver.UserPrompter0"});
        ASSERT_FALSE(bus->address().isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        // GLib ends a process whose session bus goes away; this bus goes away with the test.
        session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_TRUE(session);
        g_dbus_connection_set_exit_on_close(session, FALSE);
    }

    void TearDown() override {
        if (session)
            g_object_unref(session);
    }

    // A new local calendar holding the fixtures, imported as a calendar app imports a file.
    void makeCalendar(const std::vector<test::calendar::Fixture>& fixtures, const char* color) {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
        ASSERT_TRUE(registry) << (error ? error->message : "");
        ESource* source = e_source_new(nullptr, nullptr, &error);
        e_source_set_parent(source, "local-stub");
        e_source_set_display_name(source, "Kivro test");
        auto* calendar = E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        e_source_backend_set_backend_name(E_SOURCE_BACKEND(calendar), "local");
        e_source_selectable_set_color(calendar, color);
        ASSERT_TRUE(e_source_registry_commit_source_sync(registry, source, nullptr, &error))
            << (error ? error->message : "");
        // A local calendar has nothing to connect to: waiting for it would only run out the wait.
        EClient* client =
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, -1, nullptr, &error);
        ASSERT_TRUE(client) << (error ? error->message : "");
        for (const auto& fixture : fixtures) {
            ICalComponent* vcalendar = i_cal_parser_parse_string(fixture.ics.c_str());
            ASSERT_TRUE(vcalendar);
            i_cal_component_set_method(vcalendar, I_CAL_METHOD_PUBLISH);
            ASSERT_TRUE(e_cal_client_receive_objects_sync(E_CAL_CLIENT(client), vcalendar,
                                                          E_CAL_OPERATION_FLAG_NONE, nullptr, &error))
                << fixture.name << ": " << (error ? error->message : "");
            g_object_unref(vcalendar);
        }
        g_object_unref(client);
        g_object_unref(source);
        g_object_unref(registry);
    }

    std::unique_ptr<CalendarModel> model(CalendarStore& store, double now) {
        CalendarModel::Environment env;
        env.folder = test::makeTempDir("Calendars");
        env.now = [now] { return dates::fromUnixSeconds(now); };
        env.timeZone = "Europe/London";
        // The user allowed the desktop's calendars once.
        settings->set(Keys::calendarAllowed, true);
        env.settings = settings.get();
        env.hud = &hud;
        env.store = &store;
        return std::make_unique<CalendarModel>(std::move(env));
    }

    std::unique_ptr<test::PrivateBus> bus;
    GDBusConnection* session = nullptr;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(test::testHome() / "settings.json");
    HUDModel hud;
};

TEST_F(EdsCalendarStoreTest, TheFixturesThroughTheRealServices) {
    makeCalendar(fx::kSet, "#3465a4");
    EdsCalendarStore store;
    auto calendar = model(store, fx::kNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->events().size() == 4; }, 60000))
        << calendar->events().size();
    QStringList ids;
    for (const auto& e : calendar->events())
        ids << e.id;
    EXPECT_EQ(ids, (QStringList{"running@1773122400.0", "weekly@1773140400.0", "links@1773151200.0",
                                "evil@1773158400.0"}));
    EXPECT_TRUE(calendar->authorized());
    EXPECT_TRUE(calendar->isStarted());
    EXPECT_EQ(calendar->events()[0].color, QColor("#3465a4"));
    EXPECT_EQ(calendar->events()[0].joinURL, QUrl("https://acme.zoom.us/j/123?pwd=x"));
    EXPECT_EQ(calendar->events()[1].title, "Standup (moved)");
    // A skipped calendar is named as the user knows it.
    EXPECT_TRUE(std::ranges::any_of(store.calendars(), [](const auto& c) { return c.name == "Kivro test"; }));
}

TEST_F(EdsCalendarStoreTest, BerlinAcrossTheClockChangeThroughTheRealServices) {
    makeCalendar({{"berlin.ics", fx::kBerlin}}, "#ff0000");
    // The store as the app makes it: from its module, whose changes reach the model.
    ModuleCalendarStore store;
    auto calendar = model(store, fx::kBerlinNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->events().size() == 2; }, 60000));
    EXPECT_EQ(calendar->events()[0].id, "berlin@1774771200.0");
}

TEST_F(EdsCalendarStoreTest, TheBuiltInCalendarAloneGrantsAccessWithNothingComing) {
    EdsCalendarStore store;
    auto calendar = model(store, fx::kNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->authorized(); }, 60000));
    EXPECT_TRUE(calendar->isStarted());
    QTest::qWait(500);
    EXPECT_TRUE(calendar->events().empty());
}

class EdsZoneSeasonTest : public EdsCalendarStoreTest,
                          public ::testing::WithParamInterface<fx::ZoneSeason> {};

TEST_P(EdsZoneSeasonTest, AWeeklyMeetingThroughTheRealServices) {
    makeCalendar({{"sync.ics", fx::weeklySync(GetParam().meetingZone)}}, "#3465a4");
    ModuleCalendarStore store;
    fx::checkMoments(
        GetParam(),
        [&](CalendarModel::Environment& env) {
            env.folder = test::makeTempDir("Calendars");
            env.store = &store;
        },
        [&] {
            const auto calendars = store.calendars();
            return std::ranges::any_of(
                calendars, [](const auto& c) { return c.ics.find("UID:sync") != std::string::npos; });
        });
}

INSTANTIATE_TEST_SUITE_P(ZonesAndSeasons, EdsZoneSeasonTest, ::testing::ValuesIn(fx::kZoneSeasons),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace kivro
