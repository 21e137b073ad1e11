#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/ScreenCapture.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeShare.h"

#include "TestEnv.h"

#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class NotchRecorderX11 : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        Platform::setClock(std::move(c));
        Platform::setShare(std::make_unique<FakeShare>());
        folder = test::makeTempDir("Downloads");
        recorder.setFolder(folder);
    }
    void TearDown() override { recorder.cancel(); }

    FakeClock* clock = nullptr;
    fs::path folder;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    PetModel pet{settings, hud};
    ClipEncoderModule encoders;
    NotchRecorder recorder{pet, encoders, hud};
};

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(NotchRecorderX11, RecordsTheRealScreenAroundTheNotch) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // A red square below the pill, inside the recorded area.
    QWidget square(nullptr,
                   Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    square.setAutoFillBackground(true);
    QPalette palette = square.palette();
    palette.setColor(QPalette::Window, Qt::red);
    square.setPalette(palette);
    const QRect place(screen->geometry().center().x() - 50, 150, 100, 100);
    square.setGeometry(place);
    square.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&square));
    QTest::qWait(200);

    QSignalSpy finished(&recorder, &NotchRecorder::finished);
    recorder.record(2);
    clock->advance(3);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    const QString file = finished.at(0).at(1).toString();
    EXPECT_EQ(fs::path(file.toStdString()).filename(), "Tuk in my notch.mp4");
    EXPECT_EQ(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,width,height", "-of", "csv=p=0", file}),
              "h264,1440,600");

    const QString png = QString::fromStdString((folder / "first.png").string());
    run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "1", "-y", png});
    const QImage first(png);
    ASSERT_EQ(first.size(), QSize(1440, 600));
    const QRect area = NotchRecorder::area(*screen);
    const double ratio = screen->devicePixelRatio();
    const QPointF centre =
        (QPointF(place.center()) * ratio - QPointF(area.topLeft())) * 1440.0 / area.width();
    const QColor inside = first.pixelColor(centre.toPoint());
    EXPECT_GT(inside.red(), 200) << inside.name().toStdString();
    EXPECT_LT(inside.green(), 60) << inside.name().toStdString();
    EXPECT_LT(inside.blue(), 60) << inside.name().toStdString();
    const QColor outside = first.pixelColor((centre + QPointF(0, 160)).toPoint());
    EXPECT_LT(outside.red(), 200) << "below the square is the desktop, not red";
}

TEST_F(NotchRecorderX11, WithoutADisplayTheAlertGivesTheCauseAndNoFileIsLeft) {
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    QSignalSpy finished(&recorder, &NotchRecorder::finished);
    recorder.record(2);
    clock->advance(3);
    const bool ended = finished.wait(60000);
    qputenv("DISPLAY", display);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    ASSERT_NE(recorder.alert(), nullptr);
    EXPECT_TRUE(recorder.alert()->informativeText().contains("X11"))
        << recorder.alert()->informativeText().toStdString();
    EXPECT_TRUE(fs::is_empty(folder));
    recorder.alert()->done(QMessageBox::Ok);
}
