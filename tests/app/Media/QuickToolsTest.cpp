#include "Kivro/Media/QuickTools.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeDesktopScreenshot.h"
#include "Kivro/Platform/fake/FakeSystemClipboard.h"
#include "TestEnv.h"
#include "WaylandSessionEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

using namespace kivro;
using Outcome = DesktopScreenshot::Outcome;

namespace {

class CountingNotch final : public NotchHost {
public:
    void open(NotchTab, bool) override {}
    void collapseAll() override { ++collapses; }
    bool anyExpanded() const override { return false; }
    void stepAside() override { ++aside; }
    void comeBack() override { --aside; }
    int collapses = 0;
    // Steps aside not yet matched by a return.
    int aside = 0;
};

// The tools in a Wayland session, whose desktop is a fake that answers as the test says.
class QuickToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setClock(std::make_unique<FakeClock>());
        auto clipboard = std::make_unique<FakeSystemClipboard>();
        this->clipboard = clipboard.get();
        Platform::setSystemClipboard(std::move(clipboard));
        auto screenshot = std::make_unique<FakeDesktopScreenshot>();
        desktop = screenshot.get();
        desktop->onAsked = [this] { asideWhenAsked.push_back(notch.aside); };
        Platform::setDesktopScreenshot(std::move(screenshot));
        tools.setNotch(&notch);
    }
    void TearDown() override { Platform::setDesktopScreenshot(nullptr); }

    // What a desktop's screenshot tool leaves: a PNG orange but for a blue top-left corner.
    QString desktopPicture(const char* name) {
        const QString path = QString::fromStdString((folder / name).string());
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor("#FF8000"));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                picture.setPixelColor(x, y, QColor("#3366CC"));
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    test::WaylandSessionEnv wayland;
    std::filesystem::path folder = test::makeTempDir("desktop-pictures");
    FakeSystemClipboard* clipboard = nullptr;
    FakeDesktopScreenshot* desktop = nullptr;
    CountingNotch notch;
    // How far the notch had stepped aside as each request reached the desktop.
    std::vector<int> asideWhenAsked;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    QuickTools tools{settings, hud};
};

std::optional<QString> hudLabel(const HUDModel& hud) {
    return hud.current() ? hud.current()->label : std::nullopt;
}

} // namespace

TEST_F(QuickToolsTest, TheDesktopsColourIsCopiedAndEveryOtherAnswerSaysWhatHappened) {
    const struct {
        const char* name;
        DesktopScreenshot::Color answer;
        std::optional<QString> copied;
        std::optional<QString> shown;
    } cases[] = {
        {"picked", {Outcome::done, QColor::fromRgbF(1, 0.5, 0)}, "#FF8000", "#FF8000"},
        {"white", {Outcome::done, QColor(Qt::white)}, "#FFFFFF", "#FFFFFF"},
        {"cancelled", {Outcome::cancelled, {}}, std::nullopt, "Color pick cancelled"},
        {"failed", {Outcome::failed, {}}, std::nullopt, "Color pick failed"},
        {"no portal after all", {Outcome::missing, {}}, std::nullopt, "No screenshot portal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hud.hideNow();
        const auto writes = clipboard->writes;
        const int asked = desktop->colorRequests;
        desktop->color = c.answer;
        tools.pickColor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->colorRequests == asked + 1; }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(clipboard->writes, writes + (c.copied ? 1 : 0));
        if (c.copied) {
            EXPECT_EQ(QString::fromUtf8(clipboard->types["text/plain"]), *c.copied);
        }
        EXPECT_EQ(hudLabel(hud), c.shown);
        EXPECT_EQ(tools.picker(), nullptr) << "no picture of XWayland's black screen";
        EXPECT_EQ(notch.aside, 0) << "the notch is back once the desktop answered";
    }
    EXPECT_EQ(desktop->screenshotRequests, 0);
    EXPECT_EQ(asideWhenAsked, std::vector<int>(std::size(cases), 1)) << "the notch was off the screen";
}

TEST_F(QuickToolsTest, TheDesktopsPictureIsReadPrivatelyAndTheFileItWroteGoes) {
    QString handed;
    QImage read;
    std::function<void()> finish;
    tools.setCopyText([&](const QString& path, std::function<void()> finished) {
        handed = path;
        read.load(path);
        finish = std::move(finished);
    });
    const QString written = desktopPicture("Screenshot.png");
    desktop->picture = {Outcome::done, written};
    tools.captureScreenText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 2000));
    EXPECT_EQ(desktop->screenshotRequests, 1);
    EXPECT_EQ(asideWhenAsked, std::vector<int>{1}) << "the notch is out of the picture";
    EXPECT_EQ(notch.aside, 0);
    EXPECT_FALSE(QFileInfo::exists(written)) << "the desktop's copy of the screen is gone once read";
    EXPECT_EQ(QFileInfo(handed).absolutePath(), QDir(QuickTools::grabFolder()).absolutePath());
    EXPECT_EQ(QFileInfo(handed).permissions() & 0x0077, 0);
    EXPECT_EQ(read.size(), QSize(400, 300));
    EXPECT_EQ(read.pixelColor(10, 10), QColor("#3366CC"));
    EXPECT_EQ(read.pixelColor(200, 200), QColor("#FF8000"));
    ASSERT_TRUE(finish);
    finish();
    EXPECT_FALSE(QFileInfo::exists(handed));
}

TEST_F(QuickToolsTest, AFileOlderThanTheRequestIsNotTheDesktopsToDelete) {
    QString handed;
    tools.setCopyText([&](const QString& path, std::function<void()> finished) {
        handed = path;
        finished();
    });
    const QString old = desktopPicture("holiday.png");
    const utimbuf lastYear{time(nullptr) - 365 * 24 * 3600, time(nullptr) - 365 * 24 * 3600};
    ASSERT_EQ(::utime(QFile::encodeName(old).constData(), &lastYear), 0);
    desktop->picture = {Outcome::done, old};
    tools.captureScreenText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 2000));
    EXPECT_TRUE(QFileInfo::exists(old));
}

TEST_F(QuickToolsTest, AScreenshotThatIsNoPictureOrNoneSaysSoAndReadsNothing) {
    int reads = 0;
    tools.setCopyText([&](const QString&, std::function<void()> finished) {
        ++reads;
        finished();
    });
    const QString notAPicture = QString::fromStdString((folder / "Screenshot.png").string());
    test::writeFile(folder / "Screenshot.png", "not a PNG");
    const struct {
        const char* name;
        DesktopScreenshot::Picture answer;
        std::optional<QString> shown;
    } cases[] = {
        {"cancelled", {Outcome::cancelled, {}}, "Screenshot cancelled"},
        {"unreadable", {Outcome::done, notAPicture}, "Screenshot unreadable"},
        {"failed", {Outcome::failed, {}}, "Screenshot failed"},
        {"no portal", {Outcome::missing, {}}, "No screenshot portal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hud.hideNow();
        const int asked = desktop->screenshotRequests;
        desktop->picture = c.answer;
        tools.captureScreenText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->screenshotRequests == asked + 1; }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(hudLabel(hud), c.shown);
        EXPECT_EQ(notch.aside, 0) << "the notch is back to show it";
    }
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(asideWhenAsked, std::vector<int>(std::size(cases), 1));
    EXPECT_TRUE(QDir(QuickTools::grabFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(QuickToolsTest, ASecondPressBeforeTheDesktopIsAskedAsksOnceAndTheNotchComesBack) {
    desktop->picture = {Outcome::cancelled, {}};
    desktop->color = {Outcome::cancelled, {}};
    tools.captureScreenText();
    tools.pickColor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.current().has_value(); }, 2000));
    EXPECT_EQ(hudLabel(hud), "Color pick cancelled") << "the newer press";
    EXPECT_EQ(desktop->screenshotRequests + desktop->colorRequests, 1);
    EXPECT_EQ(asideWhenAsked, std::vector<int>{1});
    EXPECT_EQ(notch.aside, 0);
}

TEST_F(QuickToolsTest, ADesktopKnownToHaveNoScreenshotPortalIsNotAskedAndTheToolSaysSo) {
    desktop->setOffers(false);
    for (auto use : {&QuickTools::pickColor, &QuickTools::captureScreenText}) {
        hud.hideNow();
        (tools.*use)();
        EXPECT_EQ(hudLabel(hud), "No screenshot portal");
        ASSERT_TRUE(hud.current());
        EXPECT_EQ(hud.current()->symbol, "exclamationmark.triangle.fill");
    }
    QTest::qWait(50);
    EXPECT_EQ(desktop->colorRequests + desktop->screenshotRequests, 0);
    EXPECT_EQ(notch.collapses, 2) << "the notch shows its message collapsed";
}

TEST_F(QuickToolsTest, OnX11TheToolsReadTheScreenThemselves) {
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "x11");
    tools.pickColor();
    EXPECT_NE(tools.picker(), nullptr);
    tools.captureScreenText();
    EXPECT_NE(tools.picker(), nullptr);
    QTest::qWait(50);
    qputenv("XDG_SESSION_TYPE", type);
    EXPECT_EQ(desktop->colorRequests + desktop->screenshotRequests, 0);
}
