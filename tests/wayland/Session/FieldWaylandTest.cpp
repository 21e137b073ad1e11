// Writing into a native Wayland app's field: X11 neither sees its window nor sends it keys, so the
// text goes through the accessibility bus.
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/FrontApp.h"

#include "Gtk4Fields.h"
#include "NativeWaylandApp.h"
#include "SeatInput.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kivro;

namespace {

// What writing `text` at the caret of `target`'s field came to; nothing when it never finished.
std::optional<FieldIO::Outcome> writeAtCaret(const FieldIO::Target& target, const std::string& text) {
    std::optional<FieldIO::Outcome> outcome;
    PasteQueue queue;
    FieldIO::insert([&] -> PasteQueue& { return queue; }, text, target, FieldIO::Placement::selectionOrCaret,
                    [&](FieldIO::Outcome o) { outcome = o; });
    QTest::qWaitFor([&] { return outcome.has_value(); }, 60000);
    return outcome;
}

constexpr uint kShift = 0xffe1, kAlt = 0xffe9, kTab = 0xff09;

// The bounds leave room for a GTK start on a loaded machine: each wait ends once it holds.
bool frontIs(qint64 pid) {
    return QTest::qWaitFor(
        [&] {
            auto app = Platform::frontApp().current();
            return app && app->pid == pid;
        },
        60000);
}

bool windowShows(qint64 pid, const std::string& text) {
    return QTest::qWaitFor(
        [&] {
            auto window = Platform::accessibility().focusedWindow(pid, {});
            return window &&
                   std::ranges::any_of(window->nodes, [&](const auto& n) { return n.text == text; });
        },
        60000);
}

} // namespace

TEST(FieldInWayland, ANativeWaylandFieldInFrontIsReadAndWrittenThroughAccessibility) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    const QString dump = QString::fromStdString((test::makeTempDir("fixture") / "fields.json").string());
    QProcess notes;
    notes.setProcessEnvironment(test::nativeWaylandEnvironment());
    notes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    notes.start(KIVRO_A11Y_FIXTURE, {"--focus", "field", "--fill", "field=Dear Odile,", "--dump", dump});
    ASSERT_TRUE(notes.waitForStarted(30000));

    std::optional<FieldIO::Target> target;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto app = Platform::frontApp().current();
            if (!app || app->pid != notes.processId())
                return false;
            target = FieldIO::capture();
            return target.has_value();
        },
        60000));
    ASSERT_TRUE(target->app);
    EXPECT_TRUE(target->app->nativeWayland);
    EXPECT_EQ(target->app->window, 0u);
    EXPECT_EQ(target->snapshot.value, "Dear Odile,");

    EXPECT_EQ(writeAtCaret(*target, " the ferry leaves at seven."), FieldIO::Outcome::written);
    const auto field = [&] {
        QFile file(dump);
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value("field").toString()
                   : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() == "Dear Odile, the ferry leaves at seven."; }, 60000))
        << field().toStdString();
    notes.kill();
    notes.waitForFinished(5000);
}

// GTK 4 apps in a GNOME session: their windows tell they are in front only in ways of their own
// (lower-case window events, the window's state), and only once the seat has a keyboard.
TEST(Gtk4InWayland, ANativeGtk4WindowIsFollowedToTheFrontAndItsFieldWritten) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    // Kivro follows the bus before the apps start, as when it runs all along.
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    test::SeatInput keyboard;
    ASSERT_TRUE(keyboard.ok());
    // The seat has its keyboard from the first key on.
    keyboard.tap(kShift);

    test::Gtk4Fields harbour("Harbour notes", "The harbour ferry leaves at seven.", "Dear Odile,");
    ASSERT_TRUE(frontIs(harbour.pid()));
    EXPECT_TRUE(Platform::frontApp().current()->nativeWayland);
    EXPECT_TRUE(windowShows(harbour.pid(), "The harbour ferry leaves at seven."));

    test::Gtk4Fields lighthouse("Lighthouse notes", "Bring the blue umbrella.");
    ASSERT_TRUE(frontIs(lighthouse.pid()));
    EXPECT_TRUE(windowShows(lighthouse.pid(), "Bring the blue umbrella."));

    keyboard.press({kAlt, kTab});
    ASSERT_TRUE(frontIs(harbour.pid()));

    // Writing finds the field with the caret in the window now in front, and writes into it.
    std::optional<FieldIO::Target> target;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            target = FieldIO::capture();
            return target && target->app && target->app->pid == harbour.pid();
        },
        60000));
    EXPECT_EQ(target->snapshot.value, "Dear Odile,");
    EXPECT_EQ(writeAtCaret(*target, " the ferry leaves at seven."), FieldIO::Outcome::written);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return harbour.field() == "Dear Odile, the ferry leaves at seven."; }, 60000))
        << harbour.field().toStdString();
}
