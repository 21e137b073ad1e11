#include "PetFixture.h"

#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Platform/fake/FakeScreenCapture.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "KivroCore/Support/Paths.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class NotchRecorderTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        auto s = std::make_unique<FakeShare>();
        share = s.get();
        Platform::setShare(std::move(s));
        auto c = std::make_unique<FakeScreenCapture>();
        capture = c.get();
        Platform::setScreenCapture(std::move(c));
        downloads = paths::downloadsFolder();
        fs::create_directories(downloads);
        pet = std::make_unique<PetModel>(settings, hudModel);
        recorder = std::make_unique<NotchRecorder>(*pet, encoders, hudModel);
    }
    void TearDown() override {
        recorder->cancel();
        Platform::setScreenCapture(nullptr);
    }

    std::set<std::string> files() const { return test::fileNames(downloads); }

    FakeShare* share = nullptr;
    FakeScreenCapture* capture = nullptr;
    fs::path downloads;
    std::unique_ptr<PetModel> pet;
    ClipEncoderModule encoders;
    std::unique_ptr<NotchRecorder> recorder;
};

QString probe(const fs::path& file) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                   "-of", "csv=p=0", QString::fromStdString(file.string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(NotchRecorderTest, CountsDownThenRecordsOnceIntoTheNextFreeName) {
    test::writeFile(downloads / "Tuk in my notch.mp4", "older");
    test::writeFile(downloads / "Tuk in my notch 2.mp4", "older");
    QSignalSpy finished(recorder.get(), &NotchRecorder::finished);
    recorder->record(0.5);
    ASSERT_TRUE(hud().has_value());
    EXPECT_EQ(hud()->symbol, "record.circle");
    EXPECT_EQ(hud()->label, "3");
    EXPECT_EQ(hud()->tint, QColor(Qt::red));
    clock->advance(0.5);
    // A second call while one runs starts nothing: no second "3" half a second later.
    recorder->record(0.5);
    EXPECT_EQ(hud()->label, "3");
    clock->advance(0.5);
    EXPECT_EQ(hud()->label, "2");
    clock->advance(1);
    EXPECT_EQ(hud()->label, "1");
    EXPECT_EQ(capture->grabs.load(), 0) << "nothing is captured during the countdown";
    clock->advance(1);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    EXPECT_EQ(finished.size(), 1);

    const fs::path file = downloads / "Tuk in my notch 3.mp4";
    EXPECT_EQ(finished.at(0).at(1).toString(), QString::fromStdString(file.string()));
    EXPECT_EQ(probe(file), "h264,1440,600");
    // Paced on the steady clock: however late a loaded machine runs the recorder, the n-th frame is
    // never grabbed before n thirtieths of a second have passed.
    const auto grabs = capture->grabTimes();
    ASSERT_GE(grabs.size(), 1u);
    EXPECT_LE(grabs.size(), 16u) << "at most 30 frames a second for half a second";
    for (std::size_t n = 0; n < grabs.size(); ++n)
        EXPECT_GE(grabs[n], n * std::chrono::microseconds(1'000'000 / 30)) << n;
    EXPECT_EQ(capture->opened, NotchRecorder::area(*QGuiApplication::primaryScreen()));
    EXPECT_EQ(hud()->label, "Saved");
    ASSERT_EQ(share->revealed.size(), 1u);
    EXPECT_EQ(share->revealed[0], QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(NotchRecorderTest, TheAreaIsTheTopCentreOfTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = NotchRecorder::area(*screen);
    const double ratio = screen->devicePixelRatio();
    EXPECT_EQ(area.size(), QSize(static_cast<int>(720 * ratio), static_cast<int>(300 * ratio)));
    EXPECT_EQ(area.top(), static_cast<int>(screen->geometry().top() * ratio));
    EXPECT_NEAR(area.center().x(), screen->geometry().center().x() * ratio, 1);
}

TEST(NotchRecorderArea, IsClampedToTheScreenInDevicePixels) {
    struct Case {
        const char* name;
        QRect geometry;
        double ratio;
        QRect expected;
    };
    for (const Case& c : {
             Case{"plain", QRect(0, 0, 1920, 1080), 1, QRect(600, 0, 720, 300)},
             Case{"double density", QRect(0, 0, 1440, 900), 2, QRect(720, 0, 1440, 600)},
             Case{"fractional", QRect(0, 0, 1280, 800), 1.5, QRect(420, 0, 1080, 450)},
             Case{"second screen", QRect(1920, 0, 1280, 1024), 1, QRect(2200, 0, 720, 300)},
             Case{"exactly the area", QRect(0, 0, 720, 300), 1, QRect(0, 0, 720, 300)},
             Case{"too narrow", QRect(0, 0, 640, 480), 1, QRect()},
             Case{"too low", QRect(0, 0, 1024, 200), 1, QRect()},
         })
        EXPECT_EQ(NotchRecorder::area(c.geometry, c.ratio), c.expected) << c.name;
}

TEST_F(NotchRecorderTest, AScreenLostMidRecordingFailsAndLeavesNoFile) {
    capture->failAfter = 3;
    QSignalSpy finished(recorder.get(), &NotchRecorder::finished);
    recorder->record(6);
    clock->advance(3);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(0).at(1).toString().contains("left the screen"));
    EXPECT_TRUE(files().empty());
    ASSERT_NE(recorder->alert(), nullptr);
    recorder->alert()->done(QMessageBox::Ok);
}

TEST_F(NotchRecorderTest, AFailureShowsItsCauseAndLeavesNoFile) {
    capture->failure = "There is no X11 display to record";
    QSignalSpy finished(recorder.get(), &NotchRecorder::finished);
    recorder->record(6);
    clock->advance(3);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(hud()->label, "Failed");
    EXPECT_EQ(hud()->symbol, "exclamationmark.triangle.fill");
    QMessageBox* alert = recorder->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't record the notch");
    EXPECT_EQ(alert->informativeText(), "There is no X11 display to record");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().at(0)->text().remove('&'), "OK");
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(share->revealed.empty());
    // The next recording waits until the alert is closed.
    EXPECT_TRUE(recorder->isRecording());
    alert->done(QMessageBox::Ok);
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(NotchRecorderTest, ADownloadsFolderThatCannotBeMadeFailsBeforeCapturing) {
    fs::remove_all(downloads);
    // A file stands where a parent folder of Downloads would be.
    test::writeFile(paths::home() / "blocked", "");
    test::writeFile(paths::configHome() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/blocked/Downloads\"\n");
    QSignalSpy finished(recorder.get(), &NotchRecorder::finished);
    recorder->record(6);
    clock->advance(3);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(1).toString().startsWith("cannot create the folder "));
    EXPECT_EQ(capture->grabs.load(), 0);
    ASSERT_NE(recorder->alert(), nullptr);
    recorder->alert()->done(QMessageBox::Ok);
}

TEST_F(NotchRecorderTest, AMissingDownloadsFolderIsMade) {
    fs::remove_all(downloads);
    QSignalSpy finished(recorder.get(), &NotchRecorder::finished);
    recorder->record(0.5);
    clock->advance(3);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    EXPECT_EQ(files(), std::set<std::string>{"Tuk in my notch.mp4"});
}

TEST_F(NotchRecorderTest, QuittingMidRecordingRemovesTheFile) {
    recorder->record(30);
    clock->advance(3);
    while (capture->grabs.load() < 2)
        QThread::msleep(5);
    ASSERT_EQ(files().size(), 1u);
    recorder->cancel();
    EXPECT_TRUE(files().empty());
    EXPECT_FALSE(recorder->isRecording());
}
