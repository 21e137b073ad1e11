#include "Kivro/Base/SettingKeys.h"
#include "MediaFixture.h"

#include <QBuffer>
#include <QSignalSpy>

using namespace kivro;
using kivro::test::waitFor;

namespace {

using MediaControllerTest = test::MediaFixture;

QByteArray line(const nlohmann::json& payload, bool diff = false) {
    return QByteArray::fromStdString(nlohmann::json{{"diff", diff}, {"payload", payload}}.dump()) + '\n';
}

QByteArray png(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

TEST_F(MediaControllerTest, LinesAreAppliedWhenTheirLineFeedArrives) {
    QSignalSpy changes(media.get(), &MediaController::nowPlayingChanged);
    const QByteArray first = line({{"title", "One"}});
    media->receive(first.left(10));
    EXPECT_EQ(changes.count(), 0);
    media->receive(first.mid(10));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(media->nowPlaying().title, "One");

    // Two lines in one chunk, in order; a third without its line feed waits.
    media->receive(line({{"title", "Two"}}) + line({{"title", "Three"}}) + "{\"payload\":{\"title\":\"Fo");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(media->nowPlaying().title, "Three");
    media->receive("ur\"}}\n");
    EXPECT_EQ(media->nowPlaying().title, "Four");
}

TEST_F(MediaControllerTest, AnOverlongLineIsDroppedAndTheNextOneApplies) {
    media->receive(line({{"title", "Before"}}));
    const QByteArray mebibyte(1024 * 1024, 'x');
    for (int i = 0; i < 9; ++i)
        media->receive(mebibyte);
    // The rest of the long line, then a good one in the same chunk.
    media->receive(QByteArray("{\"title\":\"Long\"}}\n") + line({{"title", "After"}}));
    EXPECT_EQ(media->nowPlaying().title, "After");
}

TEST_F(MediaControllerTest, BadAndUnchangedLinesReachNeitherTheLyricsNorThePet) {
    settings.set(Keys::lyricsEnabled, true);
    settings.set(Keys::lyricsBaseURL, "http://127.0.0.1:9"); // nothing listens there
    QSignalSpy changes(media.get(), &MediaController::nowPlayingChanged);
    QSignalSpy pet(media.get(), &MediaController::petSignal);
    media->receive(line({{"title", "T"}, {"artist", "A"}, {"playing", true}}));
    ASSERT_EQ(lyrics.key(), QString("A|T"));
    settings.set(Keys::lyricsEnabled, false); // clears the key; only a new change sets it again
    ASSERT_FALSE(lyrics.key());
    media->receive(line({{"title", "T"}, {"artist", "A"}, {"playing", true}}));
    media->receive("not json\n[1]\n{\"diff\":true,\"payload\":{\"unused\":1}}\n");
    EXPECT_FALSE(lyrics.key());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(pet.count(), 1);
}

TEST_F(MediaControllerTest, ThePetHearsOfMusicOncePerChangeOfPlaying) {
    std::vector<bool> playing;
    QObject::connect(media.get(), &MediaController::petSignal, [&](const MascotSignal& signal) {
        EXPECT_EQ(signal.kind(), MascotSignal::Kind::musicPlaying);
        playing.push_back(signal.flag());
    });
    media->receive(line({{"title", "T"}, {"playing", false}}));
    media->receive(line({{"playing", true}}, true));
    media->receive(line({{"elapsedTime", 3}}, true));
    media->receive(line({{"elapsedTime", 4}}, true));
    media->receive(line({{"playing", false}}, true));
    EXPECT_EQ(playing, (std::vector<bool>{true, false}));
}

TEST_F(MediaControllerTest, TheCoverIsDecodedOnlyWhenItsBytesChange) {
    const std::string red = png(Qt::red).toBase64().toStdString();
    media->receive(line({{"title", "T"}, {"artworkData", red}, {"elapsedTime", 1}}));
    ASSERT_FALSE(media->artwork().isNull());
    const qint64 key = media->artwork().cacheKey();
    media->receive(line({{"elapsedTime", 2}}, true));
    EXPECT_EQ(media->artwork().cacheKey(), key);
    media->receive(line({{"artworkData", "bm90IGFuIGltYWdl"}}, true)); // "not an image"
    EXPECT_TRUE(media->artwork().isNull());
    media->receive(line({{"artworkData", red}}, true));
    EXPECT_FALSE(media->artwork().isNull());
    media->receive(line({{"title", "T"}}));
    EXPECT_TRUE(media->artwork().isNull());
}

TEST_F(MediaControllerTest, SeekSendsWholeMicrosecondsCutTowardZero) {
    struct {
        double position;
        const char* argument;
    } cases[] = {{-1, "0"},
                 {0, "0"},
                 {1.0000005, "1000000"},
                 {2.5, "2500000"},
                 {59.9999999, "59999999"},
                 {std::numeric_limits<double>::quiet_NaN(), "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(MediaController::seekArgument(c.position), c.argument) << c.position;
}

TEST_F(MediaControllerTest, CommandsRunTheAdapterOnceForTheShownPlayer) {
    media->run({"send", "2"});
    ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
    media->receive(line({{"title", "T"}, {"player", "org.mpris.MediaPlayer2.mpv"}}));
    media->seek(-1);
    ASSERT_TRUE(waitFor([&] { return calls().size() == 2; }));
    media->seek(1.0000005);
    // The adapter writes its player's line after its call's.
    ASSERT_TRUE(waitFor([&] { return calls().size() == 3 && players().size() == 3; }));
    EXPECT_EQ(calls(), (QStringList{"send 2", "seek 0", "seek 1000000"}));
    EXPECT_EQ(players(), (QStringList{"none", "org.mpris.MediaPlayer2.mpv", "org.mpris.MediaPlayer2.mpv"}));
}

TEST_F(MediaControllerTest, AnAdapterThatKeepsEndingIsRestartedFiveTimesThenGivenUp) {
    QSignalSpy available(media.get(), &MediaController::availableChanged);
    media->start();
    const double delays[] = {2, 4, 6, 8, 10};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(waitFor([&] { return !media->isRunning(); })) << i;
        ASSERT_EQ(calls().size(), i + 1);
        fakeClock->advance(delays[i] - 0.01);
        QCoreApplication::processEvents();
        EXPECT_FALSE(media->isRunning()) << "restarted early after end " << i + 1;
        fakeClock->advance(0.01);
        EXPECT_TRUE(media->isRunning()) << "no restart after end " << i + 1;
    }
    ASSERT_TRUE(waitFor([&] { return !media->available(); }));
    fakeClock->advance(60);
    EXPECT_EQ(calls().size(), 6);
    EXPECT_EQ(calls().front(), "stream --debounce=80");
    EXPECT_EQ(available.count(), 1);
}

TEST_F(MediaControllerTest, AChangedLineResetsTheRestartCount) {
    test::writeFile(dir / "out", line({{"title", "Song"}}).toStdString());
    media->start();
    ASSERT_TRUE(waitFor([&] { return !media->isRunning(); }));
    EXPECT_EQ(media->nowPlaying().title, "Song");
    EXPECT_EQ(media->restarts(), 1);
}

TEST_F(MediaControllerTest, NothingRestartsAfterStop) {
    hold();
    media->start();
    ASSERT_TRUE(media->isRunning());
    media->start(); // already running: nothing more
    ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
    media->stop();
    EXPECT_FALSE(media->isRunning());
    fakeClock->advance(60);
    QCoreApplication::processEvents();
    EXPECT_FALSE(media->isRunning());

    // Nor when stop() comes while a restart waits.
    release();
    media->start();
    ASSERT_TRUE(waitFor([&] { return !media->isRunning() && media->restarts() == 1; }));
    media->stop();
    fakeClock->advance(60);
    EXPECT_FALSE(media->isRunning());
    EXPECT_EQ(calls(), (QStringList{"stream --debounce=80", "stream --debounce=80"}));
    EXPECT_TRUE(media->available());
}

// Quitting stops the adapter and ends the event loop before the controller goes: the adapter on its
// way out is waited for, not left to Qt's warning and a kill.
TEST_F(MediaControllerTest, AnAdapterStoppedAtQuitIsWaitedForWhenTheControllerGoes) {
    hold();
    media->start();
    ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
    media->stop();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    media.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("still running")).isEmpty())
        << warnings.join('\n').toStdString();
}

TEST_F(MediaControllerTest, UnavailableWithoutTheProgramOrWhenTheFlagIsOff) {
    settings.set(Keys::flagMediaRemote, false);
    media->start();
    EXPECT_FALSE(media->available());
    EXPECT_FALSE(media->isRunning());
    settings.set(SettingKey<QString>{"flag.mediaRemote"}, "no"); // not a Boolean: counts as on
    media->setProgram(QString::fromStdString((dir / "missing").string()));
    media->start();
    EXPECT_FALSE(media->available());
    media->setProgram(QString::fromStdString(script.string()));
    hold();
    media->start();
    EXPECT_TRUE(media->available());
    EXPECT_TRUE(media->isRunning());
    media->stop();
}

} // namespace
