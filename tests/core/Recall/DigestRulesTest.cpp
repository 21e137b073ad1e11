// Which day a digest tick builds, what the "/v1/digest" request holds and how its reply is read.
#include "KivroCore/Memory/Knowledge/DigestRules.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

namespace kivro::test {
namespace {

using Json = nlohmann::json;
using Seconds = std::chrono::duration<double>;

const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin");
    return calendar;
}
TimePoint local(int d, int h, int min = 0, int s = 0) {
    return *berlin().date(2026, 12, d, h, min, s);
}

SegmentSummary visit(TimePoint started, double seconds, std::string app = "Mail",
                     std::string excerpt = "text") {
    SegmentSummary s;
    s.app = std::move(app);
    s.started = started;
    s.ended = started + Seconds(seconds);
    s.excerpt = std::move(excerpt);
    return s;
}

TEST(DigestRulesTest, whichDayATickBuilds) {
    auto none = [](const std::string&) { return false; };
    auto all = [](const std::string&) { return true; };
    DigestRules::Dates empty;
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 4, 59), berlin(), none, empty, empty), std::nullopt);
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 5), berlin(), none, empty, empty), "2026-12-15");
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 20, 59), berlin(), all, empty, empty), std::nullopt);
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 21), berlin(), all, empty, empty), "2026-12-16");
    EXPECT_EQ(DigestRules::dayToBuild(local(17, 1), berlin(), all, empty, empty), std::nullopt);

    DigestRules::Dates tried = {{"2026-12-15", local(16, 3)}};
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 5), berlin(), none, tried, empty), std::nullopt)
        << "tried two hours ago";
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 6, 0, 1), berlin(), none, tried, empty), "2026-12-15");
    DigestRules::Dates built = {{"2026-12-16", local(16, 19)}};
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 21), berlin(), all, empty, built), std::nullopt);
    EXPECT_EQ(DigestRules::dayToBuild(local(16, 22, 0, 1), berlin(), all, empty, built), "2026-12-16");

    DigestRules::Dates old = {{"a", local(9, 12)}, {"b", local(9, 12, 0, 1)}, {"c", local(16, 12)}};
    DigestRules::prune(old, local(16, 12));
    EXPECT_EQ(old.size(), 2u);
    EXPECT_FALSE(old.contains("a"));
}

TEST(DigestRulesTest, requestOfADay) {
    std::vector<SegmentSummary> day;
    // Morning: 50 visits, the 41st to 50th shorter; two of equal length keep their order.
    for (int i = 0; i < 50; ++i)
        day.push_back(visit(local(16, 6) + Seconds(i * 400), i < 40 ? 300 : 60, "App" + std::to_string(i)));
    SegmentSummary titled = visit(local(16, 13), 20, "Browser", std::string(300, 'p'));
    titled.window = std::string(150, 'w');
    titled.domain = "news.test";
    titled.chat = "Team";
    day.push_back(titled);
    day.push_back(visit(local(16, 13, 1), 90, "Editor"));
    day.push_back(visit(local(16, 13, 5), 60, "Editor"));
    day.push_back(visit(local(16, 18), 60, "Late")); // an evening of 1 minute is skipped
    auto request = DigestRules::request("2026-12-16", day, berlin(), "en-US");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->parts, 2);
    const Json& body = request->body;
    EXPECT_EQ(body["day"], "2026-12-16");
    EXPECT_EQ(body["locale"], "en-US");
    ASSERT_EQ(body["parts"].size(), 2u);
    const Json& morning = body["parts"][0];
    EXPECT_EQ(morning["part"], "morning");
    ASSERT_EQ(morning["segments"].size(), 40u);
    EXPECT_EQ(morning["segments"][0]["app"], "App0");
    EXPECT_EQ(morning["segments"][39]["app"], "App39");
    EXPECT_EQ(morning["segments"][0]["minutes"], 5);
    EXPECT_FALSE(morning["segments"][0].contains("window"));
    EXPECT_FALSE(morning["segments"][0].contains("chat"));
    EXPECT_FALSE(morning["segments"][0].contains("url_domain"));
    const Json& afternoon = body["parts"][1]["segments"];
    EXPECT_EQ(afternoon[0]["app"], "Editor");
    EXPECT_EQ(afternoon[0]["minutes"], 2) << "90 seconds";
    EXPECT_EQ(afternoon[1]["minutes"], 1) << "20 seconds";
    EXPECT_EQ(afternoon[1]["summary"], std::string(260, 'p'));
    EXPECT_EQ(afternoon[1]["window"], std::string(120, 'w'));
    EXPECT_EQ(afternoon[1]["chat"], "Team");
    EXPECT_EQ(afternoon[1]["url_domain"], "news.test");
    EXPECT_EQ(afternoon[2]["minutes"], 1) << "equal minutes keep their order of start";

    std::vector<SegmentSummary> brief = {visit(local(16, 6), 60), visit(local(16, 13), 100),
                                         visit(local(16, 19), 170)};
    EXPECT_FALSE(DigestRules::request("2026-12-16", brief, berlin(), "en")) << "no part reaches 3 minutes";
}

TEST(DigestRulesTest, theCharacterTotal) {
    std::vector<SegmentSummary> day;
    for (int i = 0; i < 30; ++i)
        day.push_back(visit(local(16, 6) + Seconds(i * 600), 500, "Morning", std::string(260, 'm')));
    day.push_back(visit(local(16, 18), 600, "Evening", std::string(219, 'e')));
    day.push_back(visit(local(16, 18, 30), 500, "Evening", std::string(1, 'e')));
    auto request = DigestRules::request("2026-12-16", day, berlin(), "en");
    ASSERT_TRUE(request);
    // 28 summaries of 260 make 7280; the 29th would pass 7,499; the evening's 219 still fits.
    EXPECT_EQ(request->body["parts"][0]["segments"].size(), 28u);
    ASSERT_EQ(request->body["parts"][1]["segments"].size(), 1u) << "7280 + 219 = 7499; one more is over";
    EXPECT_EQ(request->body["parts"][1]["segments"][0]["summary"].get<std::string>().size(), 219u);
}

TEST(DigestRulesTest, readingTheReply) {
    TimePoint created = local(16, 12);
    Json reply = Json::parse(R"({"parts": [
        {"part": "morning", "bullets": ["Wrote notes", "Read news"], "apps": ["Notes"]},
        {"part": "afternoon", "bullets": []},
        {"part": "evening", "bullets": ["Chatted"], "apps": "Signal"},
        {"part": 3, "bullets": ["x"]},
        {"part": "night", "bullets": ["a", 2]},
        "junk",
        {"part": "late", "bullets": ["Kept"], "apps": ["A", 1]}]})");
    auto digests = DigestRules::readReply(reply, "2026-12-16", created);
    ASSERT_EQ(digests.size(), 3u);
    EXPECT_EQ(digests[0],
              (DayDigest{"2026-12-16", "morning", {"Wrote notes", "Read news"}, {"Notes"}, created}));
    EXPECT_EQ(digests[1].part, "evening");
    EXPECT_TRUE(digests[1].apps.empty());
    EXPECT_EQ(digests[2].part, "late");
    EXPECT_TRUE(digests[2].apps.empty());
    for (const char* bad : {"[]", "{}", R"({"parts": {}})", R"({"parts": [{"part": "morning"}]})", "null"})
        EXPECT_TRUE(DigestRules::readReply(Json::parse(bad), "d", created).empty()) << bad;

    std::vector<DayDigest> stored = {{"2026-12-16", "morning", {"one", "two"}, {}, created},
                                     {"2026-12-16", "evening", {"three"}, {}, created},
                                     {"2026-12-15", "morning", {"old"}, {}, created}};
    EXPECT_EQ(DigestRules::text(stored, "2026-12-16"), "- one\n- two\n- three");
    EXPECT_EQ(DigestRules::text(stored, "2026-12-14"), std::nullopt);
}

TEST(DigestRulesTest, sourcesOfAPart) {
    std::vector<SegmentSummary> day = {visit(local(16, 4, 50), 900), visit(local(16, 5, 10), 60),
                                       visit(local(17, 0, 30), 60), visit(local(16, 18), 60)};
    auto evening = DigestRules::inPart(day, "evening", berlin());
    ASSERT_EQ(evening.size(), 3u);
    EXPECT_EQ(evening[0].started, local(16, 4, 50)) << "a visit begun at 04:50 counts under the evening";
    EXPECT_EQ(DigestRules::inPart(day, "morning", berlin()).size(), 1u);
}

} // namespace
} // namespace kivro::test
