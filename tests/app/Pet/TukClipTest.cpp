#include "TestEnv.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

struct ClipRun {
    int status = -1;
    QString out;
    QString err;
};

ClipRun tukClip(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(KIVRO_TUK_CLIP), arguments);
    EXPECT_TRUE(process.waitForFinished(180000));
    ClipRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// ffprobe's count of the first video stream: "codec,width,height,frames".
QString probe(const fs::path& file) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0",
                   QString::fromStdString(file.string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double duration(const fs::path& file) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                              "csv=p=0", QString::fromStdString(file.string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble();
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(TukClip, WritesTheVideoAndTheLoopingGif) {
    const fs::path dir = kivro::test::makeTempDir("Downloads");
    const ClipRun run = tukClip({"--scene", "snack", "--out-dir", QString::fromStdString(dir.string())});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const fs::path video = dir / "Tuk \u2013 Snack time.mp4";
    const fs::path gif = dir / "Tuk \u2013 Snack time.gif";
    EXPECT_EQ(run.out, QString::fromStdString(video.string() + "\n" + gif.string() + "\n"));
    EXPECT_EQ(probe(video), "h264,1080,1080,180");
    EXPECT_EQ(probe(gif), "gif,540,540,90");
    EXPECT_NEAR(duration(gif), 6.0, 0.005);
    EXPECT_NEAR(duration(video), 6.0, 0.05);
    const std::string bytes = kivro::test::readFile(gif);
    EXPECT_NE(bytes.find("NETSCAPE2.0"), std::string::npos) << "the GIF loops";
}

TEST(TukClip, TakesTheNextFreeNameForEachFile) {
    const fs::path dir = kivro::test::makeTempDir("Downloads");
    kivro::test::writeFile(dir / "Tuk \u2013 Pet me.mp4", "older");
    kivro::test::writeFile(dir / "Tuk \u2013 Pet me 2.mp4", "older");
    const ClipRun run = tukClip({"--scene", "pet", "--out-dir", QString::fromStdString(dir.string()),
                                 "--seed", "99", "--level", "12", "--hat", "crown", "--character", "candy"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.split('\n').value(0),
              QString::fromStdString((dir / "Tuk \u2013 Pet me 3.mp4").string()));
    EXPECT_EQ(run.out.split('\n').value(1), QString::fromStdString((dir / "Tuk \u2013 Pet me.gif").string()));
    EXPECT_EQ(kivro::test::readFile(dir / "Tuk \u2013 Pet me.mp4"), "older");
    EXPECT_EQ(probe(dir / "Tuk \u2013 Pet me 3.mp4"), "h264,1080,1080,180");
}

TEST(TukClip, TwoExportsAtOnceGiveFourCompleteFiles) {
    const fs::path dir = kivro::test::makeTempDir("Downloads");
    const QStringList args{"--scene", "dance", "--out-dir", QString::fromStdString(dir.string())};
    QProcess first, second;
    first.start(QStringLiteral(KIVRO_TUK_CLIP), args);
    second.start(QStringLiteral(KIVRO_TUK_CLIP), args);
    ASSERT_TRUE(first.waitForFinished(180000));
    ASSERT_TRUE(second.waitForFinished(180000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(namesIn(dir),
              (std::set<std::string>{"Tuk \u2013 Dance party.mp4", "Tuk \u2013 Dance party 2.mp4",
                                     "Tuk \u2013 Dance party.gif", "Tuk \u2013 Dance party 2.gif"}));
    for (const char* video : {"Tuk \u2013 Dance party.mp4", "Tuk \u2013 Dance party 2.mp4"})
        EXPECT_EQ(probe(dir / video), "h264,1080,1080,180") << video;
    for (const char* gif : {"Tuk \u2013 Dance party.gif", "Tuk \u2013 Dance party 2.gif"})
        EXPECT_EQ(probe(dir / gif), "gif,540,540,90") << gif;
}

TEST(TukClip, FailsWithItsReasonAndLeavesNoFile) {
    const fs::path dir = kivro::test::makeTempDir("Downloads");
    const fs::path locked = kivro::test::makeTempDir("Locked");
    ::chmod(locked.c_str(), 0555);
    // Root writes through modes: a read-only mount stands in for the locked folder then.
    const fs::path unwritable = ::access(locked.c_str(), W_OK) != 0 ? locked : fs::path("/proc/sys");
    if (::access(unwritable.c_str(), W_OK) != 0) {
        const ClipRun run = tukClip({"--out-dir", QString::fromStdString(unwritable.string())});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith("tuk-clip: Cannot write to the folder")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_TRUE(namesIn(locked).empty());

    const ClipRun missing = tukClip({"--out-dir", QString::fromStdString((dir / "nowhere").string())});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("does not exist")) << missing.err.toStdString();
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    for (const QStringList& bad : {QStringList{"--scene", "levelup"}, QStringList{"--level", "0"},
                                   QStringList{"--hat", "fez"}, QStringList{"stray"}}) {
        const ClipRun run = tukClip(bad + QStringList{"--out-dir", QString::fromStdString(dir.string())});
        EXPECT_EQ(run.status, 1) << bad.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("tuk-clip: ")) << run.err.toStdString();
    }
    EXPECT_TRUE(namesIn(dir).empty());
}
