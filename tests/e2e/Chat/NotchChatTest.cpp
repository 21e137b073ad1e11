// The notch's chat in the running app, driven as a user does (pointer and keys through XTest) with
// AI on against the stand-in service: a reminder line, a brief asked for, a question whose answer
// streams in, and a calendar file dropped into the folder showing on the home tab. What the notch
// shows is read back from its widgets on the accessibility bus.
#include "FakeAIServer.h"
#include "RegisteredInstall.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "KivroCore/Chat/Reminder.h"

#include <QDateTime>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {

std::string delta(const std::string& text) {
    return "event: delta\ndata: " + nlohmann::json{{"text", text}}.dump() + "\n\n";
}

// One element of the app's windows that is on screen.
struct Shown {
    std::string role;
    std::string name;
    QRect extents; // screen coordinates
};

std::string taken(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void collect(AtspiAccessible* node, int depth, std::vector<Shown>& out) {
    if (!node || depth > 40 || out.size() > 4000)
        return;
    GError* error = nullptr;
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    if (!showing && depth > 1)
        return;
    Shown shown;
    shown.role = taken(atspi_accessible_get_role_name(node, &error));
    g_clear_error(&error);
    shown.name = taken(atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
            shown.extents = QRect(r->x, r->y, r->width, r->height);
            g_free(r);
        }
        g_clear_error(&error);
        g_object_unref(component);
    }
    if (showing)
        out.push_back(shown);
    const int count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int i = 0; i < count && i < 500; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        collect(child, depth + 1, out);
        if (child)
            g_object_unref(child);
    }
}

// Everything process `pid` shows, read now.
std::vector<Shown> shownBy(qint64 pid) {
    static const bool ready = atspi_init() >= 0;
    std::vector<Shown> out;
    if (!ready)
        return out;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    GError* error = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (app && atspi_accessible_get_process_id(app, &error) == static_cast<guint>(pid))
            collect(app, 0, out);
        g_clear_error(&error);
        if (app)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return out;
}

class NotchChat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(install.start(server));
        // Scheduled briefs off, so a tick during the test asks for none; asked-for ones still run.
        Settings settings(testHome() / ".config/Kivro/settings.json");
        settings.set(Keys::briefMorning, false);
        settings.set(Keys::briefEvening, false);
        // The user's own calendar folder already holds a calendar, so calendars are on without the
        // desktop's calendar store, which the test's session does not run.
        writeFile(testHome() / ".local/share/Kivro/Calendars/home.ics",
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nEND:VCALENDAR\r\n");
        QProcessEnvironment env = RunningKivro::environment();
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        app = std::make_unique<RunningKivro>(QStringList{"--no-onboarding"}, env);
        ASSERT_TRUE(app->waitFor("launch:done")) << app->stderrText().toStdString();
    }

    void TearDown() override {
        app.reset();
        install.stop();
    }

    std::optional<Shown> find(const std::function<bool(const Shown&)>& match) {
        for (const Shown& s : shownBy(app->pid()))
            if (match(s) && !s.extents.isEmpty())
                return s;
        return std::nullopt;
    }
    std::optional<Shown> waitFor(const std::function<bool(const Shown&)>& match, int ms = 60000) {
        std::optional<Shown> found;
        QTest::qWaitFor([&] { return (found = find(match)).has_value(); }, ms);
        return found;
    }
    static auto named(const std::string& name) {
        return [name](const Shown& s) { return s.name == name; };
    }
    bool click(const QRect& r) {
        const QPoint c = r.center();
        return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(c.x()),
                                             QString::number(c.y()), "click", "1"}) == 0;
    }
    bool type(const QString& line) {
        return QProcess::execute("xdotool", {"type", "--delay", "15", line}) == 0 &&
               QProcess::execute("xdotool", {"key", "Return"}) == 0;
    }

    // Opens the notch by hovering it and clicks a tab of its bar until `shows` is on screen. The
    // bar's buttons move while the notch grows, so a button is clicked once two reads of it agree.
    std::optional<Shown> openTab(const std::string& tab, const std::function<bool(const Shown&)>& shows) {
        if (QProcess::execute("xdotool", {"mousemove", "--sync", "960", "14"}) != 0)
            return std::nullopt;
        std::optional<Shown> found;
        QRect before;
        QTest::qWaitFor(
            [&] {
                const auto button = find(named(tab));
                const QRect now = button ? button->extents : QRect();
                if (now.isEmpty() || now != std::exchange(before, now))
                    return false;
                click(now);
                return (found = waitFor(shows, 2000)).has_value();
            },
            60000);
        return found;
    }

    std::vector<nlohmann::json> bodies(const std::string& path) const { return server.bodies(path); }

    FakeAIServer server;
    RegisteredInstall install;
    std::unique_ptr<RunningKivro> app;
};

TEST_F(NotchChat, SetsAReminderGetsABriefStreamsAnAnswerAndShowsADroppedCalendar) {
    auto input = openTab("Chat", [](const Shown& s) { return s.role == "text" || s.role == "entry"; });
    ASSERT_TRUE(input) << "no chat input on screen\n" << app->stderrText().toStdString();
    ASSERT_TRUE(click(input->extents));
    QTest::qWait(300); // the notch takes the keyboard on the click

    // A reminder needs no AI: a card and the reminders file, no request.
    ASSERT_TRUE(type("remind me in 20 minutes to stretch"));
    ASSERT_TRUE(waitFor(named("Reminder set"))) << app->stderrText().toStdString();
    EXPECT_TRUE(find(named("Stretch")));
    EXPECT_TRUE(find(named("Cancel")));
    const auto remindersFile = testHome() / ".local/share/Kivro/reminders.json";
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(remindersFile); }, 5000));
    const auto saved = ReminderList::decode(readFile(remindersFile)).reminders;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text, "Stretch");
    EXPECT_TRUE(server.requests("/v1/chat").empty());

    // A brief asked for in words arrives as its card.
    server.script("/v1/brief", FakeAIServer::Answer::events({delta("Three meetings done; "),
                                                             delta("the deck is still open."),
                                                             "event: done\ndata: {}\n\n"}));
    ASSERT_TRUE(type("Wrap up my day"));
    ASSERT_TRUE(waitFor(named("Three meetings done; the deck is still open.")))
        << app->stderrText().toStdString();
    EXPECT_TRUE(find(named("Evening wrap")));
    const auto briefs = bodies("/v1/brief");
    ASSERT_EQ(briefs.size(), 1u);
    EXPECT_EQ(briefs[0]["kind"], "evening");
    EXPECT_EQ(briefs[0]["context"]["reminders"][0]["text"], "Stretch");

    // A question: the answer streams in piece by piece, its Markdown formatted.
    auto answer = FakeAIServer::Answer::events(
        {delta("You have "), delta("**one** reminder: "), delta("stretch."), "event: done\ndata: {}\n\n"});
    answer.streamed = true;
    answer.chunkDelay = std::chrono::milliseconds(2500);
    server.script("/v1/chat", answer);
    ASSERT_TRUE(type("What's on today?"));
    ASSERT_TRUE(waitFor(
        [](const Shown& s) { return s.name.starts_with("You have") && !s.name.ends_with("stretch."); },
        10000))
        << "the first pieces show before the answer ends";
    ASSERT_TRUE(waitFor(named("You have one reminder: stretch."))) << app->stderrText().toStdString();
    const auto chats = bodies("/v1/chat");
    ASSERT_EQ(chats.size(), 1u);
    const auto& messages = chats[0]["messages"];
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (nlohmann::json{{"role", "user"}, {"content", "What's on today?"}}));
    for (const auto& m : messages)
        EXPECT_TRUE(m["role"] == "user" || m["role"] == "assistant") << m.dump();
    EXPECT_EQ(chats[0]["context"]["reminders"][0]["text"], "Stretch");
    const std::string log = readFile(testHome() / ".local/share/Kivro/ai-requests.jsonl");
    EXPECT_NE(log.find("/v1/chat"), std::string::npos);

    // A calendar file dropped into the folder shows on the home tab's card.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(2 * 3600);
    const auto stamp = [](const QDateTime& t) { return t.toString("yyyyMMdd'T'HHmmss'Z'").toStdString(); };
    writeFile(testHome() / ".local/share/Kivro/Calendars/team.ics",
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:review\r\n"
              "SUMMARY:Design review\r\nDTSTART:" +
                  stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(1800)) +
                  "\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(openTab("Home", named("Design review"))) << app->stderrText().toStdString();
    EXPECT_TRUE(find(named("Join")));
}

} // namespace
