// GTK 4 apps in a GNOME session: their windows tell they are in front only in ways of their own
// (lower-case window events, the window's state), and only once the seat has a keyboard.
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/FrontApp.h"

#include "Gtk4Fields.h"
#include "NativeWaylandApp.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kivro;

namespace {

constexpr uint kShift = 0xffe1, kAlt = 0xffe9, kTab = 0xff09;

bool frontIs(qint64 pid) {
    return QTest::qWaitFor(
        [&] {
            auto app = Platform::frontApp().current();
            return app && app->pid == pid;
        },
        15000);
}

bool windowShows(qint64 pid, const std::string& text) {
    return QTest::qWaitFor(
        [&] {
            auto window = Platform::accessibility().focusedWindow(pid, {});
            return window &&
                   std::ranges::any_of(window->nodes, [&](const auto& n) { return n.text == text; });
        },
        15000);
}

} // namespace

TEST(Gtk4InWayland, ANativeGtk4WindowIsFollowedToTheFrontAndItsFieldWritten) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    test::SeatKeyboard keyboard;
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
        15000));
    EXPECT_EQ(target->snapshot.value, "Dear Odile,");
    std::optional<FieldIO::Outcome> outcome;
    PasteQueue queue;
    FieldIO::insert([&] -> PasteQueue& { return queue; }, " the ferry leaves at seven.", *target,
                    FieldIO::Placement::selectionOrCaret, [&](FieldIO::Outcome o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, FieldIO::Outcome::written);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return harbour.field() == "Dear Odile, the ferry leaves at seven."; }, 5000))
        << harbour.field().toStdString();
}
