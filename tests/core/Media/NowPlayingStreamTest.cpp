#include "KivroCore/Media/NowPlayingStream.h"
#include "KivroCore/Text/Base64.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kivro;

namespace {

// Lines fed in order to a fresh stream; what each apply returns; the fields and record after.
struct StreamCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<bool> changed;
    nlohmann::json fields;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamLines : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamLines, MergeAndReport) {
    NowPlayingStream stream;
    std::vector<bool> changed;
    for (const auto& line : GetParam().lines)
        changed.push_back(stream.apply(line));
    EXPECT_EQ(changed, GetParam().changed);
    EXPECT_EQ(stream.fields(), GetParam().fields);
    EXPECT_EQ(stream.current(), NowPlayingStream::decode(GetParam().fields));
}

const std::string full = R"({"diff":false,"payload":{"title":"T","artist":"A","album":"B"}})";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, StreamLines, ::testing::Values(
    StreamCase{"not_json", {full, "title: x"}, {true, false}, {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"empty_line", {full, ""}, {true, false}, {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"array", {full, R"([{"payload":{}}])"}, {true, false}, {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"payload_not_object", {full, R"({"payload":"x"})"}, {true, false},
               {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"payload_missing_keeps_fields", {full, R"({"diff":false})"}, {true, false},
               {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"no_diff_replaces", {full, R"({"payload":{"title":"U"}})"}, {true, true}, {{"title", "U"}}},
    StreamCase{"diff_null_clears_one", {full, R"({"diff":true,"payload":{"artist":null}})"}, {true, true},
               {{"title", "T"}, {"album", "B"}}},
    StreamCase{"full_after_diff_rebuilds",
               {full, R"({"diff":true,"payload":{"artist":null}})", R"({"diff":false,"payload":{"title":"V"}})"},
               {true, true, true}, {{"title", "V"}}},
    StreamCase{"diff_as_text_resets", {full, R"({"diff":"true","payload":{"title":"T"}})"}, {true, true},
               {{"title", "T"}}},
    StreamCase{"same_payload_twice", {full, full}, {true, false}, {{"title", "T"}, {"artist", "A"}, {"album", "B"}}},
    StreamCase{"artwork_only_change", {full, R"({"diff":true,"payload":{"artworkData":"AAEC"}})"}, {true, true},
               {{"title", "T"}, {"artist", "A"}, {"album", "B"}, {"artworkData", "AAEC"}}},
    StreamCase{"ignored_member_only", {full, R"({"diff":true,"payload":{"player":"x"}})"}, {true, false},
               {{"title", "T"}, {"artist", "A"}, {"album", "B"}, {"player", "x"}}},
    StreamCase{"removing_absent_key", {R"({"diff":true,"payload":{"title":null}})"}, {false}, nlohmann::json::object()},
    StreamCase{"fractional_timestamp_ignored",
               {R"({"payload":{"title":"T","timestamp":"2026-01-01T00:00:00.5Z"}})"}, {true},
               {{"title", "T"}, {"timestamp", "2026-01-01T00:00:00.5Z"}}}
));
// clang-format on

// One payload member and what the record makes of it.
struct DecodeCase {
    const char* name;
    nlohmann::json fields;
    NowPlaying expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheMembers) {
    EXPECT_EQ(NowPlayingStream::decode(GetParam().fields), GetParam().expected);
}

NowPlaying with(auto set) {
    NowPlaying n;
    set(n);
    return n;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Members, Decode, ::testing::Values(
    DecodeCase{"empty_title_absent", {{"title", ""}}, {}},
    DecodeCase{"title_number_absent", {{"title", 5}}, {}},
    DecodeCase{"texts", {{"bundleIdentifier", "mpv"}, {"title", "T"}, {"artist", "A"}, {"album", "B"}},
               with([](NowPlaying& n) { n.bundleIdentifier = "mpv"; n.title = "T"; n.artist = "A"; n.album = "B"; })},
    DecodeCase{"playing_bool", {{"playing", true}}, with([](NowPlaying& n) { n.playing = true; })},
    DecodeCase{"playing_text_false", {{"playing", "true"}}, {}},
    DecodeCase{"duration_whole", {{"duration", 215}}, with([](NowPlaying& n) { n.duration = 215.0; })},
    DecodeCase{"duration_fraction", {{"duration", 215.0}}, with([](NowPlaying& n) { n.duration = 215.0; })},
    DecodeCase{"duration_text_absent", {{"duration", "215"}}, {}},
    DecodeCase{"numbers", {{"elapsedTime", 1.5}, {"playbackRate", 2}},
               with([](NowPlaying& n) { n.elapsedTime = 1.5; n.playbackRate = 2.0; })},
    DecodeCase{"timestamp_zulu", {{"timestamp", "2026-12-16T10:00:00Z"}},
               with([](NowPlaying& n) { n.timestamp = dates::parseIso8601("2026-12-16T10:00:00Z"); })},
    DecodeCase{"timestamp_offset", {{"timestamp", "2026-12-16T11:00:00+01:00"}},
               with([](NowPlaying& n) { n.timestamp = dates::parseIso8601("2026-12-16T10:00:00Z"); })},
    DecodeCase{"timestamp_fraction_absent", {{"timestamp", "2026-12-16T10:00:00.250Z"}}, {}},
    DecodeCase{"timestamp_no_zone_absent", {{"timestamp", "2026-12-16T10:00:00"}}, {}},
    DecodeCase{"timestamp_date_only_absent", {{"timestamp", "2026-12-16"}}, {}},
    DecodeCase{"artwork", {{"artworkData", "AAEC/w=="}},
               with([](NowPlaying& n) { n.artworkData = std::string("\x00\x01\x02\xff", 4); })},
    DecodeCase{"artwork_unpadded_absent", {{"artworkData", "AAEC/w"}}, {}},
    DecodeCase{"artwork_line_break_absent", {{"artworkData", "AAEC\n/w=="}}, {}},
    DecodeCase{"artwork_url_alphabet_absent", {{"artworkData", "AAEC_w=="}}, {}},
    DecodeCase{"artwork_empty_absent", {{"artworkData", ""}}, {}}
));
// clang-format on

TEST(NowPlaying, HasMediaNeedsATitle) {
    EXPECT_FALSE(NowPlaying{}.hasMedia());
    EXPECT_TRUE(NowPlayingStream::decode({{"title", "x"}}).hasMedia());
    EXPECT_FALSE(NowPlayingStream::decode({{"title", ""}, {"artist", "A"}}).hasMedia());
}

// The record and the date relative to its timestamp; the position expected.
struct ElapsedCase {
    const char* name;
    std::optional<double> elapsedTime;
    bool playing;
    std::optional<double> rate;
    double secondsAfterTimestamp;
    std::optional<double> duration;
    std::optional<double> expected;
};

void PrintTo(const ElapsedCase& c, std::ostream* os) {
    *os << c.name;
}

class Elapsed : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(Elapsed, AdvancesAndClamps) {
    const auto& c = GetParam();
    const TimePoint stamp = dates::fromUnixSeconds(1'800'000'000);
    NowPlaying n;
    n.elapsedTime = c.elapsedTime;
    n.playing = c.playing;
    n.playbackRate = c.rate;
    n.duration = c.duration;
    n.timestamp = stamp;
    const auto got = n.elapsed(stamp + std::chrono::duration<double>(c.secondsAfterTimestamp));
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *c.expected);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Positions, Elapsed, ::testing::Values(
    ElapsedCase{"rate_two_clamped", 30, true, 2, 10, 45, 45},
    ElapsedCase{"rate_two_unclamped", 30, true, 2, 5, 45, 40},
    ElapsedCase{"paused_stays", 30, false, 2, 10, 45, 30},
    ElapsedCase{"date_before_timestamp", 30, true, 2, -10, 45, 30},
    ElapsedCase{"rate_zero_is_one", 30, true, 0, 10, std::nullopt, 40},
    ElapsedCase{"rate_negative_is_one", 30, true, -1, 10, std::nullopt, 40},
    ElapsedCase{"rate_absent_is_one", 30, true, std::nullopt, 10, std::nullopt, 40},
    ElapsedCase{"unknown_position", std::nullopt, true, 1, 10, 45, std::nullopt},
    ElapsedCase{"negative_position", -3, false, 1, 0, 45, 0},
    ElapsedCase{"paused_past_duration_clamped", 50, false, 1, 0, 45, 45},
    ElapsedCase{"zero_duration_no_clamp", 30, true, 1, 10, 0, 40}
));
// clang-format on

TEST(NowPlaying, PositionWithoutTimestampDoesNotAdvance) {
    NowPlaying n;
    n.elapsedTime = 12;
    n.playing = true;
    EXPECT_EQ(n.elapsed(dates::now()), 12.0);
}

} // namespace
