#include "KivroCore/MCP/MCPFormat.h"
#include "KivroCore/Text/Unicode.h"

#include <gtest/gtest.h>

using namespace kivro;
using Json = nlohmann::json;

namespace {
const Calendar utc("UTC");
// Monday 14 September 2026, 15:00 UTC.
const TimePoint now = *utc.date(2026, 9, 14, 15, 0);
TimePoint at(int y, int mo, int d, int h, int mi = 0) {
    return *utc.date(y, mo, d, h, mi);
}
} // namespace

TEST(MCPFormatCap, KeepsWholeLinesAndAddsTheHint) {
    const std::string hint =
        "\n\n\u2026 more was cut to keep this short. Narrow it down (a date, app or person) to see the rest.";
    std::string lines;
    for (int i = 0; i < 90; ++i)
        lines += std::string(99, 'a' + i % 26) + "\n";
    std::string cut = MCPFormat::cap(lines, 8000);
    EXPECT_EQ(cut, lines.substr(0, 79 * 100 + 99) + hint);
    std::string exact(8000, 'x');
    EXPECT_EQ(MCPFormat::cap(exact, 8000), exact);
    EXPECT_EQ(MCPFormat::cap(std::string(9000, 'x'), 8000), std::string(8000, 'x') + hint);
    std::string accents;
    for (int i = 0; i < 9000; ++i)
        accents += "é";
    EXPECT_EQ(text::characterCount(MCPFormat::cap(accents, 8000)), 8000 + text::characterCount(hint));
}

TEST(MCPFormatOneLine, SqueezesWhiteSpaceAndCutsWithAnEllipsis) {
    EXPECT_EQ(MCPFormat::oneLine("  a\tb\n\nc   d  ", 100), "a b c d");
    EXPECT_EQ(MCPFormat::oneLine(" \n\t", 10), "");
    EXPECT_EQ(MCPFormat::oneLine(std::string(61, 'x'), 60), std::string(59, 'x') + "\u2026");
    EXPECT_EQ(MCPFormat::oneLine(std::string(60, 'x'), 60), std::string(60, 'x'));
}

struct DurationCase {
    double seconds;
    const char* text;
};

void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.seconds << "s";
}

class MCPFormatDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(MCPFormatDuration, RoundsToMinutesAndHours) {
    EXPECT_EQ(MCPFormat::duration(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MCPFormatDuration,
                         ::testing::Values(DurationCase{29, "<1 min"}, DurationCase{30, "1 min"},
                                           DurationCase{3540, "59 min"}, DurationCase{3600, "1 h"},
                                           DurationCase{3900, "1 h 5 min"},
                                           DurationCase{5 * 3600 + 59.5 * 60, "6 h"}));

struct TimeCase {
    const char* name;
    TimePoint date;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class MCPFormatTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(MCPFormatTime, SaysWhenRelativeToNow) {
    EXPECT_EQ(MCPFormat::time(GetParam().date, now, utc), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, MCPFormatTime,
    ::testing::Values(TimeCase{"today", at(2026, 9, 14, 9, 5), "Today 9:05 AM"},
                      TimeCase{"yesterday_early", at(2026, 9, 13, 0, 1), "Yesterday 12:01 AM"},
                      TimeCase{"tomorrow", at(2026, 9, 15, 18), "Tomorrow 6:00 PM"},
                      TimeCase{"three_days_ago", at(2026, 9, 11, 15), "Fri 3:00 PM"},
                      TimeCase{"seven_days_ago", at(2026, 9, 7, 15), "Mon 7 Sep 3:00 PM"},
                      TimeCase{"other_year", at(2025, 12, 31, 23, 59), "31 Dec 2025 11:59 PM"}));

// Yesterday and tomorrow are the wall-clock days around now's, also when one of them is 23 or 25
// hours long.
TEST(MCPFormatTimeAcrossAClockChange, DaysAreTheZonesWallClockDays) {
    const Calendar paris("Europe/Paris");
    auto in = [&](int month, int day, int hour, int minute) {
        return *paris.date(2026, month, day, hour, minute);
    };
    struct {
        TimePoint date, now;
        const char* text;
    } cases[] = {
        {in(3, 28, 0, 5), in(3, 29, 23, 55), "Yesterday 12:05 AM"}, // 29 March has 23 hours
        {in(3, 29, 0, 5), in(3, 28, 23, 55), "Tomorrow 12:05 AM"},
        {in(3, 27, 23, 55), in(3, 29, 0, 5), "Fri 11:55 PM"},
        {in(10, 24, 23, 55), in(10, 25, 23, 55), "Yesterday 11:55 PM"}, // 25 October has 25 hours
        {in(10, 26, 0, 0), in(10, 25, 0, 0), "Tomorrow 12:00 AM"},
        {in(10, 25, 23, 59), in(10, 25, 0, 0), "Today 11:59 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MCPFormat::time(c.date, c.now, paris), c.text);
}

TEST(MCPFormatParseDate, ReadsWordsDatesAndDateTimes) {
    auto parse = [](const char* text, bool endOfDay) {
        return MCPFormat::parseDate(text, endOfDay, now, utc);
    };
    EXPECT_EQ(parse(" Today ", true), at(2026, 9, 15, 0));
    EXPECT_EQ(parse("today", false), at(2026, 9, 14, 0));
    EXPECT_EQ(parse("yesterday", true), at(2026, 9, 14, 0));
    EXPECT_EQ(parse("TOMORROW", false), at(2026, 9, 15, 0));
    EXPECT_EQ(parse("now", true), now);
    EXPECT_EQ(parse("2026-09-01", false), at(2026, 9, 1, 0));
    EXPECT_EQ(parse("2026-09-01", true), at(2026, 9, 2, 0));
    EXPECT_EQ(parse("2026-02-30", false),
              std::nullopt); // ten characters, no real date, nothing else reads it
    EXPECT_EQ(parse("2026-09-14T13:05:07+02:00", true),
              at(2026, 9, 14, 11, 5) + std::chrono::duration<double>(7));
    EXPECT_EQ(parse("2026-09-14T13:05:07.5Z", false),
              at(2026, 9, 14, 13, 5) + std::chrono::duration<double>(7.5));
    EXPECT_EQ(parse("2026-09-14 13:05", true), at(2026, 9, 14, 13, 5));
    EXPECT_EQ(parse("2026-09-14T13:05", false), at(2026, 9, 14, 13, 5));
    EXPECT_EQ(parse("next week", false), std::nullopt);
    EXPECT_EQ(parse("", false), std::nullopt);
    Calendar tokyo("Asia/Tokyo");
    EXPECT_EQ(MCPFormat::parseDate("2026-09-14 09:00", false, now, tokyo), at(2026, 9, 14, 0));
}

TEST(MCPFormatSource, NamesAppPlaceAndTime) {
    MemoryHit hit;
    hit.app = "WhatsApp";
    hit.chat = "WhatsApp";
    hit.window = "ignored";
    hit.ts = at(2026, 9, 14, 10);
    EXPECT_EQ(MCPFormat::source(hit, now, utc), "WhatsApp \u00B7 Today 10:00 AM");
    hit.app = "";
    hit.chat = std::nullopt;
    hit.domain = "example.com";
    EXPECT_EQ(MCPFormat::source(hit, now, utc), "Unknown app \u00B7 example.com \u00B7 Today 10:00 AM");
}

TEST(MCPFormatHits, NumbersHitsWithTheirSpeaker) {
    MemoryHit mine{1,
                   1,
                   "Slack",
                   "",
                   "general",
                   std::string("general"),
                   std::nullopt,
                   std::string("Me"),
                   true,
                   at(2026, 9, 14, 9),
                   "sent the [invoice]\nyesterday"};
    MemoryHit theirs = mine;
    theirs.fromMe = false;
    theirs.sender = "Odile";
    MemoryHit chatSender = theirs;
    chatSender.chat = "Odile";
    std::string text = MCPFormat::hits({mine, theirs, chatSender}, "3 matches for \"invoice\":", now, utc);
    EXPECT_EQ(text, "3 matches for \"invoice\":\n"
                    "\n1. Slack \u00B7 general \u00B7 Today 9:00 AM\n   You: sent the [invoice] yesterday\n"
                    "\n2. Slack \u00B7 general \u00B7 Today 9:00 AM\n   Odile: sent the [invoice] yesterday\n"
                    "\n3. Slack \u00B7 Odile \u00B7 Today 9:00 AM\n   sent the [invoice] yesterday\n");
    EXPECT_EQ(MCPFormat::hits({}, "T", now, utc), "T\n");
}

TEST(MCPFormatDigests, ListsPartsWithBulletsAndApps) {
    std::string text = MCPFormat::digests(
        {{"morning", {"Wrote  the plan", "Call"}, {"Mail", "Slack"}}, {"evening", {"Dinner"}, {}}},
        "Monday 14 September 2026");
    EXPECT_EQ(text, "Monday 14 September 2026, from Kivro's summaries:\n"
                    "\n## Morning\n- Wrote the plan\n- Call\nApps: Mail, Slack\n"
                    "\n## Evening\n- Dinner\n");
}

TEST(MCPFormatDay, TalliesAppsAndPlaces) {
    std::vector<MemoryActivity> visits;
    visits.push_back(
        {"Mail", "Inbox", std::nullopt, std::nullopt, at(2026, 9, 14, 9), at(2026, 9, 14, 10), ""});
    visits.push_back({"Slack", "x", std::string("general"), std::nullopt, at(2026, 9, 14, 10),
                      at(2026, 9, 14, 10) + std::chrono::duration<double>(5), ""});
    for (int i = 0; i < 25; ++i)
        visits.push_back({"Firefox", "page " + std::to_string(i), std::nullopt,
                          "site" + std::to_string(i) + ".com", at(2026, 9, 14, 11),
                          at(2026, 9, 14, 11, i + 1), ""});
    std::string text = MCPFormat::day(visits, "Monday 14 September 2026", now, utc);
    EXPECT_TRUE(
        text.starts_with("Monday 14 September 2026: 3 apps, 9:00 AM to 11:25 AM. No summary for this day, so "
                         "here are the windows used.\n"))
        << text;
    EXPECT_NE(text.find("\n## Firefox: 5 h 25 min (11:00 AM\u201311:25 AM)\n- site24.com (25 min)\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n## Slack: 1 min (10:00 AM\u201310:00 AM)\n- general (1 min)\n"),
              std::string::npos);
    std::size_t placeLines = 0;
    for (std::size_t pos = text.find("\n- "); pos != std::string::npos; pos = text.find("\n- ", pos + 1))
        ++placeLines;
    EXPECT_EQ(placeLines, 6u + 1 + 1); // six of Firefox's 25 places, one each for Mail and Slack
    std::vector<MemoryActivity> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({"App" + std::to_string(i), "", std::nullopt, std::nullopt, at(2026, 9, 14, 9),
                        at(2026, 9, 14, 9, 1), ""});
    std::string thirty = MCPFormat::day(many, "T", now, utc);
    EXPECT_NE(thirty.find("T: 30 apps"), std::string::npos);
    EXPECT_EQ(std::count(thirty.begin(), thirty.end(), '#'), 40); // 20 headings of "## "
}

TEST(MCPFormatTimeline, ShowsTheLatestSixtyNewestFirst) {
    std::vector<MemoryActivity> visits;
    for (int i = 0; i < 75; ++i)
        visits.push_back(
            {"App", "w" + std::to_string(i), std::nullopt, std::nullopt, at(2026, 9, 14, 12, i % 60),
             at(2026, 9, 14, 12, i % 60) + std::chrono::duration<double>(90), i == 74 ? "last one" : ""});
    std::string text = MCPFormat::timeline(visits, 3, now, utc);
    EXPECT_TRUE(text.starts_with(
        "Last 3 h, newest first (75 windows):\n\nToday 12:14 PM\u201312:15 PM \u00B7 App \u00B7 "
        "w74 (2 min)\n   last one\n"))
        << text;
    EXPECT_EQ(text.find("w14 "), std::string::npos);
    EXPECT_NE(text.find("w15 "), std::string::npos);
}

TEST(MCPFormatTodos, ListsEachToDoWithItsDetails) {
    MemoryTodo todo;
    todo.id = 12;
    todo.title = "Send the invoice";
    todo.reason = "Odile asked";
    todo.status = MemoryTodo::Status::autoDone;
    todo.sourceApp = "Slack";
    todo.chat = "general";
    todo.people = {"Odile", "Ana"};
    todo.lastEvidence = at(2026, 9, 14, 9);
    todo.due = at(2026, 9, 15, 17);
    MemoryTodo bare;
    bare.id = 3;
    bare.title = "Call";
    bare.lastEvidence = at(2026, 9, 14, 9);
    EXPECT_EQ(MCPFormat::todos({todo, bare}, "all", now, utc),
              "2 to-dos (all):\n"
              "\n- #12 Send the invoice (due Tomorrow 5:00 PM)\n  auto done \u00B7 from Slack \u00B7 general "
              "\u00B7 with "
              "Odile, Ana \u00B7 last seen Today 9:00 AM\n  Why: Odile asked\n"
              "\n- #3 Call\n  suggested \u00B7 last seen Today 9:00 AM\n");
    EXPECT_EQ(MCPFormat::todos({}, "open", now, utc), "0 to-dos (open):\n");
}

TEST(MCPFormatEntity, PrintsTheCard) {
    EntityDetail detail;
    detail.summary = {
        42,   EntityType::person, "José García", std::string("CTO"), std::string("Acme"), std::nullopt, 1, {},
        false};
    detail.aliases = {"José García", "jose garcia", "Pepe"};
    detail.identifiers = {{"email", "jose@example.com"}};
    detail.facts = {{"city", "Lyon\n  in   France"}};
    detail.related = {
        {EntitySummary{7, EntityType::org, "Acme", std::nullopt, std::nullopt, std::nullopt, 0, {}, false},
         "works_at"}};
    MemoryHit hit{1,
                  1,
                  "Mail",
                  "",
                  "Inbox",
                  std::nullopt,
                  std::nullopt,
                  std::string("José García"),
                  false,
                  at(2026, 9, 14, 8),
                  "Hello there"};
    detail.recent = {hit};
    detail.notes = "Met at the fair";
    EXPECT_EQ(
        MCPFormat::entity(detail, now, utc),
        "# José García (person, id 42)\nCTO at Acme\nAlso called: Pepe\nContact: email jose@example.com\n"
        "Seen 1 mention in 30 days\nNotes: Met at the fair\n"
        "\nFacts:\n- city: Lyon in France\n"
        "\nRelated:\n- Acme (org, works at, id 7)\n"
        "\nRecent:\n- Mail \u00B7 Inbox \u00B7 Today 8:00 AM\n  José García: Hello there\n");
}

TEST(MCPFormatClipboard, ShowsKindsAppsTimesAndBodies) {
    std::vector<Json> items = {
        {{"kind", "file"},
         {"text", "/a/one.pdf\n/b/two.pdf\n\n/c/three.pdf"},
         {"date", 1789390800.0},
         {"pinned", true}},
        {{"text", "plain\ttext"}, {"app", "Notes"}},
        {{"kind", "image"}, {"text", ""}, {"date", "not a number"}, {"pinned", false}}};
    EXPECT_EQ(MCPFormat::clipboard(items, now, utc),
              "3 clipboard items, newest first:\n"
              "\n1. file \u00B7 Today 1:00 PM \u00B7 pinned\n   /a/one.pdf, /b/two.pdf, /c/three.pdf\n"
              "\n2. text \u00B7 Notes\n   plain text\n"
              "\n3. image\n   (an image)\n");
}

TEST(MCPFormatTodos, ADueDateWithoutATimeShowsItsDayWithoutAClock) {
    // "2026-01-09", a Friday, kept as its midnight UTC: Thursday afternoon in Los Angeles.
    const Calendar losAngeles("America/Los_Angeles");
    MemoryTodo todo;
    todo.id = 4;
    todo.title = "Send the deck";
    todo.due = dates::fromUnixSeconds(1767916800);
    todo.lastEvidence = *losAngeles.date(2026, 1, 8, 9);
    const std::string text = MCPFormat::todos({todo}, "open", *losAngeles.date(2026, 1, 8, 17), losAngeles);
    EXPECT_NE(text.find("- #4 Send the deck (due Tomorrow)\n"), std::string::npos) << text;
    EXPECT_EQ(MCPFormat::dueTime(todo.due.value(), *losAngeles.date(2026, 1, 2, 9), losAngeles), "Fri 9 Jan");
}
