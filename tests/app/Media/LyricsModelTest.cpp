#include "FakeLyricsServer.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/LyricsModel.h"
#include "KivroCore/Media/NowPlayingStream.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <thread>

using namespace kivro;
using namespace std::chrono_literals;

namespace {

const char* kLRC = "[00:01.00]First\n[00:02.00]Second";

NowPlaying track(const std::string& title, std::optional<std::string> artist = "Synth",
                 std::optional<double> duration = 60, std::optional<std::string> album = std::nullopt) {
    NowPlaying n;
    n.title = title;
    n.artist = std::move(artist);
    n.album = std::move(album);
    n.duration = duration;
    n.playing = true;
    return n;
}

class LyricsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.set(Keys::lyricsBaseURL, QString::fromStdString(server.baseURL()));
        settings.set(Keys::lyricsEnabled, true);
    }

    // Runs events for `ms` so that an answer that should not come has had its chance.
    void settle(int ms = 300) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bool waitForLines(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (lyrics.lines().empty() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !lyrics.lines().empty();
    }

    test::FakeLyricsServer server;
    Settings settings{test::testHome() / "settings.json"};
    LyricsModel lyrics{settings};
};

TEST_F(LyricsModelTest, OneGetPerTrackWhateverElseChanges) {
    server.serveLyrics("Tone", kLRC);
    NowPlaying tone = track("Tone");
    lyrics.trackChanged(tone);
    ASSERT_TRUE(waitForLines());
    EXPECT_EQ(lyrics.lines(), (std::vector<LyricLine>{{1, "First"}, {2, "Second"}}));

    // Pause, resume, another position, album or duration: the same track.
    tone.playing = false;
    lyrics.trackChanged(tone);
    tone.playing = true;
    tone.elapsedTime = 12;
    tone.album = "Tests";
    tone.duration = 61;
    lyrics.trackChanged(tone);
    settle();
    const auto queries = server.queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].path, "/api/get");
    EXPECT_EQ(queries[0].params, (std::map<std::string, std::string>{
                                     {"track_name", "Tone"}, {"artist_name", "Synth"}, {"duration", "60"}}));
    EXPECT_EQ(queries[0].userAgent, LyricsModel::userAgent().toStdString());
    EXPECT_FALSE(lyrics.lines().empty());
}

TEST_F(LyricsModelTest, ATrackChangeMidFetchNeverShowsTheOldLyrics) {
    server.serveLyrics("Old", "[00:00.00]old words", 600ms);
    server.serveLyrics("New", "[00:00.00]new words", 200ms);
    lyrics.trackChanged(track("Old"));
    settle(100);
    lyrics.trackChanged(track("New"));
    ASSERT_TRUE(waitForLines());
    settle(900);
    ASSERT_EQ(lyrics.lines().size(), 1u);
    EXPECT_EQ(lyrics.lines()[0].text, "new words");
}

TEST_F(LyricsModelTest, OffOrNothingPlayingMeansNoRequestAndNoLines) {
    server.serveLyrics("Tone", kLRC);
    settings.remove(Keys::lyricsEnabled);
    lyrics.trackChanged(track("Tone"));
    settle();
    EXPECT_TRUE(server.queries().empty());
    EXPECT_FALSE(lyrics.key());

    // Switching on fetches for the track at once; switching off empties the lines at once.
    settings.set(Keys::lyricsEnabled, true);
    ASSERT_TRUE(waitForLines());
    settings.set(Keys::lyricsEnabled, false);
    EXPECT_TRUE(lyrics.lines().empty());

    settings.set(Keys::lyricsEnabled, true);
    ASSERT_TRUE(waitForLines());
    lyrics.trackChanged(NowPlaying{});
    EXPECT_TRUE(lyrics.lines().empty());
    EXPECT_FALSE(lyrics.key());
}

TEST_F(LyricsModelTest, ATrackWithoutArtistHasAKeyButNoRequest) {
    lyrics.trackChanged(track("Solo", std::nullopt));
    settle();
    EXPECT_EQ(lyrics.key(), QString("|Solo"));
    EXPECT_TRUE(server.queries().empty());
}

TEST_F(LyricsModelTest, AnswersWithoutUsableLyricsLeaveTheLinesEmpty) {
    const std::string fifty(50 * 1024 * 1024, 'x');
    struct {
        const char* track;
        test::FakeLyricsServer::Answer answer;
    } cases[] = {
        {"Missing", {404, R"({"syncedLyrics":"[00:01]x"})"}},
        {"Array", {200, R"([{"syncedLyrics":"[00:01]x"}])"}},
        {"Null", {200, R"({"syncedLyrics":null})"}},
        {"Number", {200, R"({"syncedLyrics":5})"}},
        {"Untimed", {200, R"({"syncedLyrics":"just words"})"}},
        {"Garbage", {200, "<html>"}},
        {"Huge", {200, R"({"syncedLyrics":"[00:01]x", "pad":")" + fifty + "\"}"}},
    };
    for (auto& c : cases) {
        server.serve(c.track, c.answer);
        lyrics.trackChanged(track(c.track));
        settle(c.track == std::string("Huge") ? 1500 : 300);
        EXPECT_TRUE(lyrics.lines().empty()) << c.track;
    }
    EXPECT_EQ(server.queries().size(), std::size(cases));
}

TEST(LyricsRequest, QueryItemsAreEncodedAndRounded) {
    const QUrl base("http://127.0.0.1:1/prefix/");
    struct {
        const char* name;
        std::optional<QString> album;
        std::optional<double> duration;
        const char* query;
    } cases[] = {
        {"rounds_half_up", std::nullopt, 215.5, "track_name=A%2BB%20%26%20C&artist_name=D%2FE&duration=216"},
        {"rounds_down", std::nullopt, 215.4, "track_name=A%2BB%20%26%20C&artist_name=D%2FE&duration=215"},
        {"zero_duration", std::nullopt, 0, "track_name=A%2BB%20%26%20C&artist_name=D%2FE"},
        {"album", QString("X=Y"), std::nullopt,
         "track_name=A%2BB%20%26%20C&artist_name=D%2FE&album_name=X%3DY"},
    };
    for (const auto& c : cases) {
        const auto url = LyricsModel::requestURL(base, "A+B & C", QString("D/E"), c.album, c.duration);
        ASSERT_TRUE(url) << c.name;
        EXPECT_EQ(url->path(), "/prefix/api/get") << c.name;
        EXPECT_EQ(url->query(QUrl::FullyEncoded), c.query) << c.name;
    }
    EXPECT_FALSE(LyricsModel::requestURL(base, "T", std::nullopt, std::nullopt, 10));
}

TEST(LyricsRequest, PlainHTTPOnlyOnLoopback) {
    Settings settings{test::testHome() / "settings.json"};
    LyricsModel lyrics{settings};
    const QUrl builtIn = lyrics.baseURL();
    EXPECT_EQ(builtIn.scheme(), "https");
    settings.set(Keys::lyricsBaseURL, "http://example.org");
    EXPECT_EQ(lyrics.baseURL(), builtIn);
    settings.set(Keys::lyricsBaseURL, "http://127.0.0.1:8080");
    EXPECT_EQ(lyrics.baseURL(), QUrl("http://127.0.0.1:8080"));
    settings.set(Keys::lyricsBaseURL, "https://lyrics.example.org");
    EXPECT_EQ(lyrics.baseURL(), QUrl("https://lyrics.example.org"));
}

} // namespace
