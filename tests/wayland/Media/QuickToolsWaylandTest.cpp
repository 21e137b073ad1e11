#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Platform/DesktopScreenshot.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Settings/OffInSessionNote.h"
#include "Kivro/Shell/NotchController.h"

#include "RectText.h"
#include "ShortcutsPortal.h"
#include "TestEnv.h"
#include "tests/platform/Linux/X11Driver.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// Each test is a process of its own in a session of its own: the desktop's services are made fresh.
class QuickToolsInWayland : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DesktopSession::current(), SessionKind::wayland); }

    QString copiedText() {
        const auto text = Platform::systemClipboard().data(QStringLiteral("text/plain"));
        return text ? QString::fromUtf8(*text) : QString();
    }

    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    QuickTools tools{settings, hud};
};
} // namespace

// XWayland shows an X11 client no native window's pixels: the colour comes from the desktop's own
// picker, never from a picture of the screen.
TEST_F(QuickToolsInWayland, TheColourPickerCopiesWhatTheDesktopsPickerPicked) {
    test::ShortcutsPortal portal(QStringList{"--color", "1,0.5,0"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    tools.pickColor();
    EXPECT_TRUE(QTest::qWaitFor([&] { return copiedText() == "#FF8000"; }, 60000))
        << copiedText().toStdString() << portal.errors().toStdString();
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, "#FF8000");
    EXPECT_EQ(tools.picker(), nullptr);
}

TEST_F(QuickToolsInWayland, ScreenTextReadsTheDesktopsScreenshotAndLeavesNoCopyOfTheScreen) {
    test::ShortcutsPortal portal;
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    QString handed;
    QImage read;
    std::function<void()> finish;
    tools.setCopyText([&](const QString& path, std::function<void()> finished) {
        handed = path;
        read.load(path);
        finish = std::move(finished);
    });
    tools.captureScreenText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 60000)) << portal.errors().toStdString();
    EXPECT_EQ(portal.control("ScreenshotOptions").toString(), "{\"interactive\": true}");
    EXPECT_EQ(read.size(), QSize(400, 300));
    EXPECT_EQ(read.pixelColor(10, 10), QColor("#3366CC"));
    EXPECT_EQ(read.pixelColor(200, 200), QColor("#FF8000"));
    const QString written = portal.control("Pictures").toString();
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(written)) << "the desktop's file went once read";
    EXPECT_EQ(QFileInfo(handed).absolutePath(), QDir(QuickTools::grabFolder()).absolutePath());
    ASSERT_TRUE(finish);
    finish();
    EXPECT_FALSE(QFileInfo::exists(handed));
}

// What is on the screen as the desktop's tool looks, answered to the portal's stand-in over the
// session bus: this process's windows that XWayland shows.
class Witness : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kivro.test.Witness")
public:
    static constexpr const char* kName = "org.kivro.test.Witness";
    Witness() {
        QDBusConnection::sessionBus().registerObject("/witness", this, QDBusConnection::ExportAllSlots);
        registered = QDBusConnection::sessionBus().registerService(kName);
    }
    ~Witness() override {
        QDBusConnection::sessionBus().unregisterService(kName);
        QDBusConnection::sessionBus().unregisterObject("/witness");
    }
    bool registered = false;

public slots:
    QString Look() { return ::testing::PrintToString(shown()).c_str(); }

public:
    QList<QRect> shown() {
        return driver.shownWindowsOf(static_cast<std::uint32_t>(QCoreApplication::applicationPid()), false);
    }

private:
    test::X11Driver driver;
};

// The desktop's tools look at the screen as they are asked: the notch, opened on the tools the
// user pressed, is off it by then, and comes back once the desktop has answered.
TEST_F(QuickToolsInWayland, TheDesktopsToolsSeeNoNotch) {
    Witness witness;
    ASSERT_TRUE(witness.registered);
    test::ShortcutsPortal portal(QStringList{"--witness", Witness::kName});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    NotchStatus status;
    AppActions actions;
    NotchController notch(NotchEnvironment{settings, hud, status, actions});
    notch.start();
    tools.setNotch(&notch);
    tools.setCopyText([](const QString&, std::function<void()> finished) { finished(); });
    const auto witnessed = [&] {
        const QString lines = portal.control("Witnessed").toString();
        return lines.isEmpty() ? QStringList() : lines.split('\n');
    };
    for (auto use : {&QuickTools::captureScreenText, &QuickTools::pickColor}) {
        notch.open(NotchTab::tools, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !witness.shown().isEmpty(); }, 10000))
            << "the notch is shown";
        const qsizetype asked = witnessed().size();
        (tools.*use)();
        ASSERT_TRUE(QTest::qWaitFor([&] { return witnessed().size() == asked + 1; }, 10000))
            << portal.errors().toStdString();
        EXPECT_EQ(witnessed().last(), "\"{}\"") << "the windows the desktop's tool saw";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !witness.shown().isEmpty(); }, 10000))
            << "back once answered";
        EXPECT_FALSE(notch.anyExpanded());
    }
}

// The rig's session has no portal of its own.
TEST_F(QuickToolsInWayland, WithoutAPortalBothToolsSaySoWhereTheyWerePressedAndSettingsListsThemOff) {
    int reads = 0;
    tools.setCopyText([&](const QString&, std::function<void()> finished) {
        ++reads;
        finished();
    });
    for (auto use : {&QuickTools::pickColor, &QuickTools::captureScreenText}) {
        hud.hideNow();
        (tools.*use)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hud.current().has_value(); }, 60000));
        ASSERT_TRUE(hud.current());
        EXPECT_EQ(hud.current()->label, "No screenshot portal");
        EXPECT_EQ(tools.picker(), nullptr);
    }
    EXPECT_EQ(reads, 0);

    OffInSessionNote note(&Platform::desktopScreenshot());
    EXPECT_FALSE(note.isHidden());
    EXPECT_TRUE(
        note.findChild<QLabel*>()->text().startsWith("Off in this session:\nPick color and Screen text"));
}

#include "QuickToolsWaylandTest.moc"
