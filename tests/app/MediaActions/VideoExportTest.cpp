#include "Kivro/Shelf/MediaModule/VideoExport.h"

#include "MediaFixtures.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kivro;
using namespace kivro::test::media;

namespace {

// The clips are made once for the whole suite: encoding them is the slow part.
class VideoExportTest : public ::testing::Test {
protected:
    // Shared by every test process of the build (ctest runs each test on its own), made once under
    // a lock.
    static void SetUpTestSuite() {
        clipDir = QCoreApplication::applicationDirPath() + "/media-fixtures-2";
        QDir().mkpath(clipDir);
        const int lock =
            ::open(QFile::encodeName(clipDir + "/.lock").constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ::flock(lock, LOCK_EX);
        if (!QFileInfo::exists(clipDir + "/.done"))
            makeClips(clipDir);
        ::close(lock);
    }
    static void makeClips(const QString& dir) {
        const QStringList common = {"-hide_banner", "-loglevel", "error", "-y"};
        const QStringList fast = {"-pix_fmt", "yuv420p", "-preset", "ultrafast"};
        make("ffmpeg", common +
                           QStringList{"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-f", "lavfi",
                                       "-i", "sine", "-t", "3"} +
                           fast + QStringList{dir + "/trip.mov"});
        make("ffmpeg", common +
                           QStringList{"-f", "lavfi", "-i", "testsrc=size=1080x1920:rate=25", "-t", "1"} +
                           fast + QStringList{dir + "/silent.mp4"});
        // A landscape picture a phone shows turned a quarter.
        make("ffmpeg", common + QStringList{"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "1"} +
                           fast + QStringList{dir + "/turned.mp4"});
        make("exiftool", {"-q", "-overwrite_original", "-Rotation=90", dir + "/turned.mp4"});
        make("ffmpeg", common + QStringList{"-f", "lavfi", "-i", "sine", "-t", "1", dir + "/song.m4a"});
        QFile done(dir + "/.done");
        done.open(QIODevice::WriteOnly);
    }

    static QString clip(const QString& name) { return clipDir + "/" + name; }
    QString out(const QString& name) const { return path(dir / name.toStdString()); }

    static QJsonObject probe(const QString& file) {
        const ToolRun result =
            run("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", file});
        return QJsonDocument::fromJson(result.out.toUtf8()).object();
    }
    static QJsonObject stream(const QJsonObject& probed, const QString& type) {
        for (const auto& value : probed["streams"].toArray())
            if (value.toObject()["codec_type"].toString() == type)
                return value.toObject();
        return {};
    }

    static inline QString clipDir;
    std::filesystem::path dir = test::makeTempDir("videos");
};

} // namespace

TEST_F(VideoExportTest, OutputSizesFitTheTurnedBoxAndAreNeverEnlarged) {
    using P = VideoExport::Preset;
    const struct {
        QSize coded;
        P preset;
        QSize expected;
    } cases[] = {
        {{1920, 1080}, P::p720, {1280, 720}},      {{1080, 1920}, P::p720, {720, 1280}},
        {{3840, 2160}, P::hevc1080, {1920, 1080}}, {{2160, 3840}, P::hevc1080, {1080, 1920}},
        {{640, 360}, P::p720, {640, 360}},         {{1280, 1024}, P::p720, {900, 720}},
        {{641, 361}, P::p720, {640, 360}},         {{1, 1}, P::p720, {2, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoExport::outputSize(c.coded, c.preset), c.expected)
            << c.coded.width() << "x" << c.coded.height();
}

TEST_F(VideoExportTest, At720pGivesH264HighWithAacAndTheIndexInFront) {
    std::vector<double> progress;
    ASSERT_TRUE(VideoExport::run(clip("trip.mov"), out("trip (compressed).mp4"), VideoExport::Preset::p720,
                                 "720p", [&](double share) { progress.push_back(share); }));
    const QJsonObject probed = probe(out("trip (compressed).mp4"));
    const QJsonObject video = stream(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["profile"].toString(), "High");
    EXPECT_EQ(video["width"].toInt(), 1280);
    EXPECT_EQ(video["height"].toInt(), 720);
    EXPECT_EQ(stream(probed, "audio")["codec_name"].toString(), "aac");
    EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), 3.0, 0.1);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // The movie index ("moov") comes before the media data ("mdat").
    QFile file(out("trip (compressed).mp4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(64 * 1024);
    ASSERT_GE(head.indexOf("moov"), 0);
    EXPECT_TRUE(head.indexOf("mdat") < 0 || head.indexOf("moov") < head.indexOf("mdat"));
}

TEST_F(VideoExportTest, HevcIsTaggedHvc1) {
    ASSERT_TRUE(VideoExport::run(clip("silent.mp4"), out("silent (compressed).mp4"),
                                 VideoExport::Preset::hevc1080, "1080p (HEVC)"));
    const QJsonObject probed = probe(out("silent (compressed).mp4"));
    const QJsonObject video = stream(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "hevc");
    EXPECT_EQ(video["codec_tag_string"].toString(), "hvc1");
    EXPECT_EQ(video["width"].toInt(), 1080);
    EXPECT_EQ(video["height"].toInt(), 1920);
    EXPECT_TRUE(stream(probed, "audio").isEmpty()) << "a video without sound stays without";
}

TEST_F(VideoExportTest, RotationIsKept) {
    ASSERT_TRUE(VideoExport::run(clip("turned.mp4"), out("turned.mp4"), VideoExport::Preset::p720, "720p"));
    const QJsonObject video = stream(probe(out("turned.mp4")), "video");
    EXPECT_EQ(video["width"].toInt(), 640);
    int rotation = 0;
    for (const auto& side : video["side_data_list"].toArray())
        rotation = side.toObject()["rotation"].toInt(rotation);
    EXPECT_EQ(std::abs(rotation), 90);
}

TEST_F(VideoExportTest, WhatIsNoVideoCannotBeExported) {
    make("convert", {"-size", "10x10", "xc:white", out("still.png")});
    test::writeFile(dir / "notes.mov", "just words");
    for (const QString& bad : {clip("song.m4a"), out("notes.mov"), out("missing.mov"),
                               truncatedCopy(clip("trip.mov"), out("head.mov"), 0.02)}) {
        const auto result = VideoExport::run(bad, out("x.mp4"), VideoExport::Preset::p720, "720p");
        ASSERT_FALSE(result) << bad.toStdString();
        EXPECT_EQ(result.error(), "This video can't be exported at 720p");
    }
}

TEST_F(VideoExportTest, DamagedVideosExportWhatIsLeftOrFailNeverCrash) {
    ASSERT_TRUE(VideoExport::run(clip("trip.mov"), out("whole.mp4"), VideoExport::Preset::p720, "720p"));
    for (double share : {0.3, 0.7}) {
        const QString cut = truncatedCopy(out("whole.mp4"), out(QString("cut %1.mp4").arg(share)), share);
        const auto result = VideoExport::run(cut, out("again.mp4"), VideoExport::Preset::p720, "720p");
        if (!result)
            EXPECT_TRUE(result.error() == "This video can't be exported at 720p" ||
                        result.error() == "Couldn't export the video");
    }
}
