#include "MediaPlayers.h"

#include "RunningKivro.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivro;
using namespace kivro::test;

namespace {

QString playerctl(const QStringList& arguments) {
    return output("playerctl", arguments);
}

bool playingTitle(const AdapterStream& stream, const std::string& title) {
    return stream.current().title == title && stream.current().playing;
}

TEST(NowPlayingAdapter, FollowsMpvAndItsCommandsReachIt) {
    const auto tone = makeTone("Tone");
    Mpv mpv(tone);
    ASSERT_TRUE(waitUntil([] { return playerctl({"status"}) == "Playing"; }));

    AdapterStream stream;
    ASSERT_TRUE(waitUntil([&] { return !stream.records().empty(); }));
    const NowPlaying& first = stream.records().front();
    EXPECT_EQ(first.title, "Tone");
    EXPECT_EQ(first.artist, "Synth");
    EXPECT_TRUE(first.playing);
    ASSERT_TRUE(first.duration);
    EXPECT_NEAR(*first.duration, 60, 0.5);
    EXPECT_TRUE(first.timestamp && first.elapsedTime);
    EXPECT_EQ(stream.fields().value("player", ""), "org.mpris.MediaPlayer2.mpv");
    ASSERT_TRUE(waitUntil([&] { return stream.current().bundleIdentifier == "mpv"; }));

    EXPECT_EQ(runAdapter({"send", "2"}), 0);
    EXPECT_TRUE(waitUntil([] { return playerctl({"status"}) == "Paused"; }));
    EXPECT_TRUE(waitUntil([&] { return !stream.current().playing; }));

    EXPECT_EQ(runAdapter({"seek", "5000000"}), 0);
    ASSERT_TRUE(waitUntil([] { return std::abs(playerctl({"position"}).toDouble() - 5) < 1; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto e = stream.current().elapsed(dates::now());
        return e && std::abs(*e - 5) < 1.5;
    }));

    EXPECT_EQ(runAdapter({"send", "2"}), 0);
    EXPECT_TRUE(waitUntil([] { return playerctl({"status"}) == "Playing"; }));
    EXPECT_EQ(runAdapter({"seek", "-5"}), 2);
    EXPECT_EQ(runAdapter({"send", "3"}), 2);
}

TEST(NowPlayingAdapter, OfTwoPlayersTheOneThatStartedLastIsFollowed) {
    Mpv first(makeTone("First"));
    AdapterStream stream;
    ASSERT_TRUE(waitUntil([&] { return playingTitle(stream, "First"); }));
    const auto firstPlayer = stream.fields().value("player", "");
    Mpv second(makeTone("Second"));
    ASSERT_TRUE(waitUntil([&] { return playingTitle(stream, "Second"); }));
    const auto secondPlayer = stream.fields().value("player", "");
    EXPECT_NE(firstPlayer, secondPlayer);

    // A command sent for the first player reaches it and not the one that plays last.
    EXPECT_EQ(runAdapter({"send", "2"}, QString::fromStdString(firstPlayer)), 0);
    EXPECT_TRUE(waitUntil([&] {
        return playerctl({"--player", QString::fromStdString(firstPlayer).mid(23), "status"}) == "Paused";
    }));
    EXPECT_EQ(playerctl({"--player", QString::fromStdString(secondPlayer).mid(23), "status"}), "Playing");
    EXPECT_EQ(stream.current().title, "Second");
}

TEST(NowPlayingAdapter, WithoutPlayersCommandsFailAndTheStreamStaysEmpty) {
    AdapterStream stream;
    ASSERT_TRUE(waitUntil([&] { return !stream.lines().empty(); }));
    EXPECT_FALSE(stream.current().hasMedia());
    EXPECT_EQ(runAdapter({"send", "2"}), 1);
    EXPECT_EQ(runAdapter({"raise"}), 1);
}

TEST(NowPlayingAdapter, EndsWhenKivroIsKilled) {
    Mpv mpv(makeTone("Tone"));
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    const qint64 kivroPid = kivro.process().processId();
    ASSERT_GT(kivroPid, 0); // a kill of 0 would end this whole process group
    QString adapterPid;
    ASSERT_TRUE(waitUntil([&] {
        adapterPid = output("pgrep", {"-P", QString::number(kivroPid), "-f", "kivro-nowplaying stream"});
        return !adapterPid.isEmpty();
    }));
    ::kill(static_cast<pid_t>(kivroPid), SIGKILL);
    // Gone, or a zombie nobody has reaped yet: either way it no longer runs.
    auto ended = [&] {
        QFile stat("/proc/" + adapterPid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && text.mid(close + 2, 1) == "Z";
    };
    EXPECT_TRUE(waitUntil(ended, 5000)) << "adapter " << adapterPid.toStdString() << " outlived Kivro";
}

} // namespace
