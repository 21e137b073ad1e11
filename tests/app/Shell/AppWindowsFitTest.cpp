// Each window of the app's own opens within the screen it opens on, title bar and all, also where
// it was last left larger than that screen. The program runs these a second time on a screen of
// 960 × 540 points, 1920 × 1080 pixels at scale 2 (Extra.cmake).
#include "Kivro/App/AppParts.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Settings/SettingsWindow.h"

#include "AppWindows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace kivro;

namespace {

struct AppWindowKind {
    const char* name;
    const SettingKey<QByteArray>& geometry;
    std::function<QWidget*()> open;
};

const AppWindowKind kinds[] = {
    {"Memory", Keys::memoryWindowGeometry,
     [] {
         test::windowParts().memoryWindow().show(MemorySection::todos);
         return test::windowParts().memoryWindow().window();
     }},
    {"Settings", Keys::settingsWindowGeometry,
     [] {
         test::windowParts().settingsWindow().show();
         return test::windowParts().settingsWindow().window();
     }},
};

std::string text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) +
           "," + std::to_string(r.y());
}

} // namespace

TEST(AppWindowsFit, EachOpensWithinTheScreenEvenWhereItWasLeftLarger) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    if (room.width() < 960)
        GTEST_SKIP() << "narrower than any screen the windows are made for; runs on small-screen.json's";
    // Left larger than this screen and above its top, as on a larger screen or at a smaller scale.
    QWidget elsewhere;
    elsewhere.setGeometry(room.x() - 40, room.y() - 120, room.width() + 400, room.height() + 300);
    const QByteArray larger = elsewhere.saveGeometry();
    for (const AppWindowKind& kind : kinds) {
        for (const bool saved : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (saved ? ", left larger" : ", first opened"));
            if (saved)
                test::windowSettings().set(kind.geometry, larger);
            else
                test::windowSettings().remove(kind.geometry);
            QWidget* window = kind.open();
            ASSERT_TRUE(window);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_TRUE(room.contains(window->frameGeometry()))
                << text(window->frameGeometry()) << " on a screen of " << text(room);
            EXPECT_GE(window->geometry().top(), room.top()) << "the title bar is on the screen";
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
