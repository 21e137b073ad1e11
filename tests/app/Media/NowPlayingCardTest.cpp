#include "FakeLyricsServer.h"
#include "Kivro/Base/SettingKeys.h"
#include "MediaFixture.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/NowPlayingCard.h"
#include "Kivro/Platform/fake/FakeSoundServer.h"

#include <QBuffer>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

using namespace kivro;
using kivro::test::waitFor;

namespace {

const TimePoint kNow = dates::fromUnixSeconds(1'800'000'000);
const std::string kStamp = dates::iso8601(kNow);

QByteArray line(const nlohmann::json& payload) {
    return QByteArray::fromStdString(nlohmann::json{{"payload", payload}}.dump()) + '\n';
}

class NowPlayingCardTest : public test::MediaFixture {
protected:
    void SetUp() override {
        MediaFixture::SetUp();
        card = std::make_unique<NowPlayingCard>(*media, lyrics, hud, [] { return kNow; });
        card->resize(400, 100);
        card->show();
    }
    void TearDown() override { card.reset(); }

    // A track that plays at `position` seconds now.
    nlohmann::json playing(double position, std::optional<double> duration = 60) {
        nlohmann::json p = {{"title", "Tone"},         {"artist", "Synth"},   {"playing", true},
                            {"elapsedTime", position}, {"timestamp", kStamp}, {"playbackRate", 1}};
        if (duration)
            p["duration"] = *duration;
        return p;
    }

    HUDModel hud;
    std::unique_ptr<NowPlayingCard> card;
};

TEST_F(NowPlayingCardTest, SaysWhyNothingShows) {
    EXPECT_FALSE(card->showsTrack());
    EXPECT_EQ(card->headingText(), "Nothing playing");
    EXPECT_EQ(card->lineText(), "Play something. Tuk loves to dance.");
    media->setProgram({});
    media->start();
    EXPECT_FALSE(card->showsTrack());
    EXPECT_EQ(card->headingText(), "Now Playing unavailable");
    EXPECT_EQ(card->lineText(), "Kivro can't reach your media players.");
    // The last track stays shown even when the adapter is gone.
    media->receive(line(playing(1)));
    EXPECT_TRUE(card->showsTrack());
    EXPECT_EQ(card->titleText(), "Tone");
}

TEST_F(NowPlayingCardTest, UnderTheTitleTheArtistElseThePlayerElseNothing) {
    media->receive(line(playing(1)));
    EXPECT_EQ(card->subtitle()->shownText(), "Synth");
    media->receive(line({{"title", "Tone"}}));
    EXPECT_EQ(card->subtitle()->shownText(), "");
    const auto apps = test::testHome() / "data" / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "kivro-test-player.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test Player\n");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((test::testHome() / "data").string()));
    media->receive(line({{"title", "Tone"}, {"bundleIdentifier", "kivro-test-player"}}));
    EXPECT_EQ(card->subtitle()->shownText(), "Test Player");
    EXPECT_EQ(card->artwork()->toolTip(), "Open Test Player");
}

TEST_F(NowPlayingCardTest, TheSquareShowsTheCoverElseTheIconElseANote) {
    media->receive(line({{"title", "Tone"}}));
    EXPECT_EQ(card->artwork()->shows(), ArtworkSquare::Shows::symbol);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    const auto iconPath = test::testHome() / "player.png";
    icon.save(QString::fromStdString(iconPath.string()));
    const auto apps = test::testHome() / "data" / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "kivro-test-player.desktop",
                    "[Desktop Entry]\nName=Test Player\nIcon=" + iconPath.string() + "\n");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((test::testHome() / "data").string()));
    media->receive(line({{"title", "Tone"}, {"bundleIdentifier", "kivro-test-player"}}));
    EXPECT_EQ(card->artwork()->shows(), ArtworkSquare::Shows::appIcon);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "png");
    media->receive(line({{"title", "Tone"}, {"artworkData", png.toBase64().toStdString()}}));
    EXPECT_EQ(card->artwork()->shows(), ArtworkSquare::Shows::artwork);
    card->grab(); // paints every branch without trouble
}

TEST_F(NowPlayingCardTest, TheLyricLineFollowsThePositionAndPausesFallBackToTheArtist) {
    test::FakeLyricsServer server;
    server.serveLyrics("Tone", "[00:02.00]First\n[00:04.00]\n[00:06.00]Third");
    settings.set(Keys::lyricsBaseURL, QString::fromStdString(server.baseURL()));
    settings.set(Keys::lyricsEnabled, true);
    media->receive(line(playing(1)));
    ASSERT_TRUE(waitFor([&] { return !lyrics.lines().empty(); }));
    EXPECT_EQ(card->subtitle()->shownText(), "Synth");
    EXPECT_TRUE(card->subtitle()->lyricText().isEmpty());
    EXPECT_TRUE(card->subtitle()->isTicking());
    media->receive(line(playing(2.5)));
    EXPECT_EQ(card->subtitle()->shownText(), "First");
    EXPECT_EQ(card->subtitle()->lyricText(), "First");
    media->receive(line(playing(4.5)));
    EXPECT_EQ(card->subtitle()->shownText(), "Synth");
    auto paused = playing(6.5);
    paused["playing"] = false;
    media->receive(line(paused));
    EXPECT_EQ(card->subtitle()->shownText(), "Third");
    EXPECT_FALSE(card->subtitle()->isTicking());
    EXPECT_FALSE(card->progress()->isTicking());
    EXPECT_EQ(card->playButton()->symbol(), "play.fill");
}

TEST_F(NowPlayingCardTest, NoTimerRunsWhilePausedOrEmpty) {
    EXPECT_FALSE(card->subtitle()->isTicking());
    EXPECT_FALSE(card->progress()->isTicking());
    media->receive(line(playing(1)));
    EXPECT_TRUE(card->progress()->isTicking());
    EXPECT_FALSE(card->subtitle()->isTicking()); // no lyrics known
    EXPECT_EQ(card->playButton()->symbol(), "pause.fill");
    auto paused = playing(1);
    paused["playing"] = false;
    media->receive(line(paused));
    EXPECT_FALSE(card->progress()->isTicking());
    media->receive(line({{"playing", true}}));
    EXPECT_FALSE(card->progress()->isTicking());
}

TEST_F(NowPlayingCardTest, ProgressTextsAndFill) {
    struct {
        double position;
        std::optional<double> duration;
        const char* elapsed;
        const char* total;
    } cases[] = {{3599.4, 7200, "59:59", "2:00:00"},
                 {3600, 7200, "1:00:00", "2:00:00"},
                 {5, std::nullopt, "0:05", "\u2013"}};
    for (const auto& c : cases) {
        media->receive(line(playing(c.position, c.duration)));
        EXPECT_EQ(card->progress()->elapsedText(), c.elapsed) << c.position;
        EXPECT_EQ(card->progress()->durationText(), QString::fromUtf8(c.total)) << c.position;
    }
    EXPECT_EQ(card->progress()->fillWidth(), 0);
    media->receive(line(playing(0)));
    EXPECT_EQ(card->progress()->fillWidth(), 3);
    media->receive(line(playing(90)));
    EXPECT_EQ(card->progress()->fillWidth(), card->progress()->bar()->width());
}

TEST_F(NowPlayingCardTest, AClickOnTheBarSeeksThereAndButtonsSendTheirCodes) {
    media->receive(line(playing(1, std::nullopt)));
    QWidget* bar = card->progress()->bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    media->receive(line(playing(1, 60)));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    ASSERT_TRUE(waitFor([&] { return calls().size() == 1; }));
    ASSERT_TRUE(calls().front().startsWith("seek "));
    const double seconds = calls().front().mid(5).toDouble() / 1e6;
    EXPECT_NEAR(seconds, 30, 60.0 / bar->width());
    qsizetype expected = 1;
    for (IconButton* button : {card->backButton(), card->playButton(), card->forwardButton()}) {
        button->click();
        ++expected;
        ASSERT_TRUE(waitFor([&] { return calls().size() == expected; }));
    }
    EXPECT_EQ(calls().mid(1), (QStringList{"send 5", "send 2", "send 4"}));
}

TEST_F(NowPlayingCardTest, TheIconButtonsAreNamedAndThePlayButtonFollowsThePlayer) {
    media->receive(line(playing(1)));
    auto named = [](const QAbstractButton* button) {
        return std::pair(button->accessibleName(), button->toolTip());
    };
    EXPECT_EQ(named(card->backButton()), std::pair(QString("Previous track"), QString("Previous track")));
    EXPECT_EQ(named(card->forwardButton()), std::pair(QString("Next track"), QString("Next track")));
    EXPECT_EQ(named(card->playButton()), std::pair(QString("Pause"), QString("Pause")));
    nlohmann::json paused = playing(1);
    paused["playing"] = false;
    media->receive(line(paused));
    EXPECT_EQ(named(card->playButton()), std::pair(QString("Play"), QString("Play")));
    for (const QAbstractButton* button : card->findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->metaObject()->className();
}

TEST_F(NowPlayingCardTest, TheOutputMenuListsTheDevicesAndSwitchesTheDefault) {
    auto sound = std::make_unique<FakeSoundServer>();
    FakeSoundServer* fake = sound.get();
    Platform::setSoundServer(std::move(sound));
    fake->devices[3] = {"Speakers"};
    fake->devices[5] = {"Headphones of the living room"};
    fake->defaultOutput = 3;
    media->receive(line(playing(1)));
    OutputPicker* picker = card->outputPicker();
    EXPECT_EQ(picker->toolTip(), "Sound output");
    picker->fill();
    const auto items = picker->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Speakers");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[1]->text(), "Headphones of the living room");
    EXPECT_FALSE(items[1]->isChecked());
    items[1]->trigger();
    EXPECT_EQ(fake->defaultOutput, 5u);
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(*hud.current(), (HUDModel::HUD{"hifispeaker.fill", std::nullopt,
                                             QString("Headphones of the living room"), Palette::accent()}))
        << "whole: the notch ends what does not fit in an ellipsis";

    // Without a default device no item is checked.
    fake->defaultOutput.reset();
    picker->fill();
    for (QAction* item : picker->menu()->actions())
        EXPECT_FALSE(item->isChecked());
}

} // namespace
