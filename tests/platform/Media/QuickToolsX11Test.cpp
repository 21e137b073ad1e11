#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Media/ScreenPicker.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
bool run(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// The clipboard as another program reads it; our own event loop must run meanwhile, since the
// text is served by this process.
QString clipboardText() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    for (int i = 0; i < 100 && xclip.state() != QProcess::NotRunning; ++i)
        QTest::qWait(50);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void putOnClipboard(const QString& text) {
    auto* offer = new QMimeData;
    offer->setText(text);
    Platform::systemClipboard().write(offer);
}

bool pickerShown(QuickTools& tools) {
    for (int i = 0; i < 60 && !(tools.picker() && !tools.picker()->windows().empty()); ++i)
        QTest::qWait(50);
    ScreenPicker* picker = tools.picker();
    if (!picker || picker->windows().empty())
        return false;
    for (QWidget* window : picker->windows())
        if (!QTest::qWaitForWindowExposed(window, 3000))
            return false;
    QTest::qWait(200);
    return true;
}

class QuickToolsX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display";
        Platform::setClock(std::make_unique<FakeClock>());
    }
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
};
} // namespace

TEST_F(QuickToolsX11Test, PicksAColourOffTheScreenAndEscapeLeavesTheClipboardAlone) {
    ASSERT_TRUE(run("xsetroot", {"-solid", "#FF8000"}));
    QuickTools tools(settings, hud);
    const std::uint64_t copies = Platform::systemClipboard().changeCount();
    tools.pickColor();
    ASSERT_TRUE(pickerShown(tools));
    ASSERT_TRUE(run("xdotool", {"mousemove", "10", "10", "click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString("#FF8000"), 5000);
    EXPECT_EQ(Platform::systemClipboard().changeCount(), copies + 1) << "a copy the history records";
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, "#FF8000");
    EXPECT_EQ(hud.current()->tint, QColor(255, 128, 0));

    putOnClipboard("before");
    hud.hideNow();
    tools.pickColor();
    ASSERT_TRUE(pickerShown(tools));
    ASSERT_TRUE(run("xdotool", {"key", "Escape"}));
    QTRY_VERIFY_WITH_TIMEOUT(tools.picker() == nullptr || tools.picker()->windows().empty(), 3000);
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_FALSE(hud.current());
}

TEST_F(QuickToolsX11Test, ScreenTextHandsOverThePrivateGrabOfTheDraggedAreaAndItIsGoneAfterwards) {
    QWidget fixture;
    fixture.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    fixture.setStyleSheet("background: #3366CC; color: white;");
    auto* text = new QLabel("Invoice 4711", &fixture);
    text->setStyleSheet("font-size: 32px;");
    text->move(20, 20);
    fixture.setGeometry(300, 300, 400, 100);
    fixture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture));
    QTest::qWait(300);

    QString handed;
    QImage grab;
    QFile::Permissions permissions;
    std::function<void()> finish;
    QuickTools tools(settings, hud);
    tools.setCopyText([&](const QString& path, std::function<void()> finished) {
        handed = path;
        grab.load(path);
        permissions = QFileInfo(path).permissions();
        putOnClipboard("Invoice 4711");
        finish = std::move(finished);
    });
    tools.captureScreenText();
    ASSERT_TRUE(pickerShown(tools));
    ASSERT_TRUE(run("xdotool", {"mousemove", "305", "305", "mousedown", "1", "mousemove", "500", "350",
                                "mousemove", "695", "395", "mouseup", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(!handed.isEmpty(), 5000);
    EXPECT_EQ(QFileInfo(handed).absolutePath(),
              QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivro").absolutePath());
    EXPECT_EQ(QFileInfo(QFileInfo(handed).absolutePath()).permissions() & 0x0077, 0);
    EXPECT_EQ(permissions & 0x0077, 0) << "the grab is the owner's alone";
    EXPECT_NE(QFileInfo(handed).fileName(), "kivro-screen-text.png");
    EXPECT_EQ(grab.size(), QSize(391, 91)); // both corners are inside
    EXPECT_EQ(grab.pixelColor(2, 85), QColor("#3366CC"));
    EXPECT_EQ(clipboardText(), "Invoice 4711");
    ASSERT_TRUE(finish);
    finish();
    EXPECT_FALSE(QFileInfo::exists(handed));
    EXPECT_TRUE(QDir(QFileInfo(handed).absolutePath()).entryList(QDir::Files).isEmpty());

    // Escape: nothing is grabbed or handed over.
    handed.clear();
    tools.captureScreenText();
    ASSERT_TRUE(pickerShown(tools));
    ASSERT_TRUE(run("xdotool", {"key", "Escape"}));
    QTest::qWait(300);
    EXPECT_TRUE(handed.isEmpty());
}
