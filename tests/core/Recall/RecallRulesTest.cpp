// The small rules of recall: the plan reader, words and names, windows, filters, the collector.
#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Memory/Recall/RecallText.h"
#include "KivroCore/Memory/Recall/RecallWindow.h"

#include "RecallFixture.h"

#include <nlohmann/json.hpp>

namespace kivro::test {
namespace {

using namespace MemoryRecall;
using Json = nlohmann::json;

const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin");
    return calendar;
}
RecallFormat format() {
    return RecallFormat(berlin(), "en_US");
}
TimePoint local(int y, int m, int d, int h, int min = 0) {
    return *berlin().date(y, m, d, h, min);
}

TEST(RecallPlanTest, readsTheReplyByKeyAndType) {
    Plan plan(Json::parse(R"({"needs_memory": true, "from": "2026-12-15", "to": 7, "part": "evening",
        "last_hours": 3, "apps": ["Mail"], "sites": ["a.test", 4], "chats": "Team", "people": ["Dana"],
        "from_me": "yes", "queries": ["budget"], "want": ["search", "todos", "search"], "order": "latest"})"));
    EXPECT_TRUE(plan.needsMemory);
    EXPECT_EQ(plan.from, "2026-12-15");
    EXPECT_EQ(plan.to, std::nullopt);
    EXPECT_EQ(plan.part, "evening");
    EXPECT_EQ(plan.lastHours, 3);
    EXPECT_EQ(plan.apps, std::vector<std::string>{"Mail"});
    EXPECT_TRUE(plan.sites.empty()) << "a list holding a number counts as another type";
    EXPECT_TRUE(plan.chats.empty());
    EXPECT_EQ(plan.fromMe, std::nullopt);
    EXPECT_EQ(plan.want, (std::set<std::string, std::less<>>{"search", "todos"}));
    EXPECT_EQ(plan.order, "latest");

    for (const char* reply : {"[]", "\"plan\"", "null", "{}", R"({"needs_memory": "true"})"}) {
        Plan fallback(Json::parse(reply));
        EXPECT_FALSE(fallback.needsMemory) << reply;
        EXPECT_EQ(fallback.order, "relevance") << reply;
    }
}

TEST(RecallPlanTest, boundsWhatThePlannerMayAskFor) {
    struct Case {
        const char* hours;
        std::optional<std::int64_t> expected;
    } cases[] = {{"3.5", std::nullopt},
                 {"\"5\"", std::nullopt},
                 {"-5", 1},
                 {"0", 1},
                 {"1", 1},
                 {"24", 24},
                 {"1000000000000", 8760},
                 {"18446744073709551615", 8760},
                 {"8761", 8760}};
    for (const Case& c : cases)
        EXPECT_EQ(Plan(Json::parse(std::string(R"({"last_hours": )") + c.hours + "}")).lastHours, c.expected)
            << c.hours;

    Json many = {{"queries", Json::array()},
                 {"apps", Json::array()},
                 {"sites", Json::array()},
                 {"chats", Json::array()}};
    for (int i = 0; i < 1000; ++i)
        for (const char* key : {"queries", "apps", "sites", "chats"})
            many[key].push_back(std::string(key) + std::to_string(i));
    Plan plan(many);
    EXPECT_EQ(plan.queries.size(), 8u);
    EXPECT_EQ(plan.queries.front(), "queries0");
    EXPECT_EQ(plan.apps.size(), 64u);
    EXPECT_EQ(plan.sites.size(), 64u);
    EXPECT_EQ(plan.chats.size(), 64u);
}

TEST(RecallPlanTest, topKeywordsAndNames) {
    std::vector<std::pair<std::string, int>> pairs = {{"Mail", 3}, {"", 9}, {"Mail", 2}, {"Notes", 4}};
    EXPECT_EQ(top(pairs, 1), std::vector<std::string>{"Mail"});
    EXPECT_EQ(top(pairs, 5), (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_EQ(stop().size(), 52u);

    struct Case {
        const char* text;
        std::vector<std::string> keywords;
        std::vector<std::string> names;
    } cases[] = {
        {"What did Anna say about the budget review?",
         {"anna", "budget", "review"},
         {"the budget review", "Anna"}},
        {"Who is Dana?", {"dana"}, {"Dana"}},
        {"Tell me about Zoë Müller-Lüdenscheidt and the café",
         {"zoë", "müller", "lüdenscheidt", "café"},
         {"Zoë Müller-Lüdenscheidt and", "Zoë Müller", "Lüdenscheidt"}},
        {"did I reply to sam, the one from Acme Corp?",
         {"reply", "sam", "one", "acme"},
         {"sam", "Acme Corp"}},
        {"a b cd", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keywords(c.text), c.keywords) << c.text;
        EXPECT_EQ(candidateNames(c.text), c.names) << c.text;
    }
    EXPECT_EQ(candidateNames("with Ann, with Bob, with Cy, with Di, with Ed").size(), 4u);
}

TEST(RecallPlanTest, heuristicRules) {
    TimePoint now = local(2026, 12, 16, 15);
    struct Case {
        const char* question;
        std::set<std::string, std::less<>> want;
        std::optional<std::string> day;
    } cases[] = {
        {"What did I do yesterday?", {"activity", "search"}, "2026-12-15"},
        {"Who did I talk to today?", {"activity", "contacts", "search"}, "2026-12-16"},
        {"What do I owe Sam?", {"todos", "search"}, std::nullopt},
        {"However the report went", {"todos", "search"}, std::nullopt},
        {"Show me the weather", {"search"}, std::nullopt},
        {"Any messages from Bea?", {"contacts", "search"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Plan plan = heuristicPlan(c.question, now, berlin());
        EXPECT_TRUE(plan.needsMemory);
        EXPECT_EQ(plan.want, c.want) << c.question;
        EXPECT_EQ(plan.from, c.day) << c.question;
        EXPECT_EQ(plan.to, c.day) << c.question;
        EXPECT_EQ(plan.order, "relevance");
    }
    EXPECT_EQ(heuristicPlan("What do I owe Sam?", now, berlin()).people, std::vector<std::string>{"Sam"});
}

TEST(RecallWindowTest, windowsAndLabels) {
    struct Case {
        const char* name;
        Json plan;
        TimePoint now;
        std::optional<TimePoint> start;
        std::optional<TimePoint> end;
        std::string label;
        std::optional<std::string> part;
    } cases[] = {
        {"one hour",
         {{"last_hours", 1}},
         local(2026, 12, 16, 14),
         local(2026, 12, 16, 13),
         local(2026, 12, 16, 14),
         "the last hour",
         std::nullopt},
        {"24 hours ignore the part",
         {{"last_hours", 24}, {"part", "morning"}},
         local(2026, 12, 16, 14),
         local(2026, 12, 15, 14),
         local(2026, 12, 16, 14),
         "the last 24 hours",
         std::nullopt},
        {"the most hours",
         {{"last_hours", 1000000000000LL}},
         local(2026, 12, 16, 14),
         local(2026, 12, 16, 14) - std::chrono::duration<double>(8760 * 3600.0),
         local(2026, 12, 16, 14),
         "the last 8760 hours",
         std::nullopt},
        {"today so far",
         {{"from", "2026-12-16"}},
         local(2026, 12, 16, 14),
         local(2026, 12, 16, 5),
         local(2026, 12, 16, 14),
         "today",
         std::nullopt},
        {"today evening",
         {{"from", "2026-12-16"}, {"part", "evening"}},
         local(2026, 12, 16, 22),
         local(2026, 12, 16, 5),
         local(2026, 12, 16, 22),
         "today evening",
         "evening"},
        {"yesterday to today",
         {{"from", "2026-12-15"}, {"to", "2026-12-16"}},
         local(2026, 12, 16, 14),
         local(2026, 12, 15, 5),
         local(2026, 12, 16, 14),
         "yesterday to today",
         std::nullopt},
        {"a named day",
         {{"from", "2026-12-10"}},
         local(2026, 12, 16, 14),
         local(2026, 12, 10, 5),
         local(2026, 12, 11, 5),
         "Thu, Dec 10",
         std::nullopt},
        {"bad key, contacts",
         {{"from", "someday"}, {"want", {"contacts"}}},
         local(2026, 12, 16, 14),
         local(2026, 12, 16, 5),
         local(2026, 12, 16, 14),
         "today",
         std::nullopt},
        {"at 03:00 today began yesterday",
         {{"want", {"activity"}}},
         local(2026, 12, 16, 3),
         local(2026, 12, 15, 5),
         local(2026, 12, 16, 3),
         "today",
         std::nullopt},
        {"activity and search without queries",
         {{"want", {"activity", "search"}}},
         local(2026, 12, 16, 14),
         local(2026, 12, 16, 5),
         local(2026, 12, 16, 14),
         "today",
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto window = MemoryRecall::window(Plan(c.plan), c.now, format());
        ASSERT_TRUE(window) << c.name;
        EXPECT_EQ(window->start, c.start) << c.name;
        EXPECT_EQ(window->end, *c.end) << c.name;
        EXPECT_EQ(window->label, c.label) << c.name;
        EXPECT_EQ(window->part, c.part) << c.name;
    }
    for (Json plan : {Json{{"want", {"search"}}}, Json{{"want", {"activity", "search"}}, {"queries", {"x"}}},
                      Json::object()})
        EXPECT_FALSE(MemoryRecall::window(Plan(plan), local(2026, 12, 16, 14), format())) << plan.dump();

    auto evening = MemoryRecall::window(Plan(Json{{"from", "2026-12-16"}, {"part", "evening"}}),
                                        local(2026, 12, 16, 22), format());
    EXPECT_FALSE(evening->contains(local(2026, 12, 16, 16, 59), berlin()));
    EXPECT_TRUE(evening->contains(local(2026, 12, 16, 17), berlin()));
    EXPECT_FALSE(evening->contains(local(2026, 12, 16, 22), berlin()));

    auto backwards = MemoryRecall::window(Plan(Json{{"from", "2026-12-16"}, {"to", "2026-12-14"}}),
                                          local(2026, 12, 16, 14), format());
    EXPECT_FALSE(backwards->contains(local(2026, 12, 16, 10), berlin()));
    EXPECT_TRUE(backwards->days(berlin()).empty());
}

TEST(RecallWindowTest, days) {
    auto days = [](TimePoint start, TimePoint end) {
        return Window{start, end, std::nullopt, ""}.days(berlin());
    };
    // Monday 14 December 2026.
    EXPECT_EQ(days(local(2026, 12, 14, 5), local(2026, 12, 17, 11)),
              (std::vector<std::string>{"2026-12-17", "2026-12-16", "2026-12-15", "2026-12-14"}));
    EXPECT_EQ(days(local(2026, 12, 1, 5), local(2026, 12, 11, 5)).size(), 7u);
    EXPECT_EQ(days(local(2026, 12, 1, 5), local(2026, 12, 11, 5)).front(), "2026-12-10");
    EXPECT_EQ(days(local(2026, 12, 15, 5), local(2026, 12, 16, 5)),
              (std::vector<std::string>{"2026-12-15", "2026-12-14"}));
    EXPECT_EQ(days(local(2026, 12, 14, 14), local(2026, 12, 16, 10)),
              (std::vector<std::string>{"2026-12-16", "2026-12-15"}));
    EXPECT_TRUE((Window{std::nullopt, local(2026, 12, 16, 10), std::nullopt, ""}.days(berlin()).empty()));
}

TEST(RecallWindowTest, filters) {
    Filters sites(Plan(Json{{"sites", {"News.test"}}}));
    EXPECT_TRUE(sites.matches("Firefox", "news.test", std::nullopt, std::nullopt));
    EXPECT_TRUE(sites.matches("Firefox", "m.news.test", std::nullopt, std::nullopt));
    EXPECT_FALSE(sites.matches("Firefox", "badnews.test", std::nullopt, std::nullopt));
    EXPECT_FALSE(sites.matches("Firefox", std::nullopt, std::nullopt, std::nullopt));

    Filters anna(Plan(Json{{"chats", {"anna"}}}));
    EXPECT_TRUE(anna.matches("Slack", std::nullopt, "Anna Smith", std::nullopt));
    EXPECT_FALSE(anna.matches("Slack", std::nullopt, std::nullopt, std::nullopt));
    Filters work(Plan(Json{{"chats", {"anna smith (work)"}}}));
    EXPECT_TRUE(work.matches("Slack", std::nullopt, std::nullopt, "Anna Smith"));

    Filters apps(Plan(Json{{"apps", {"Mail"}}, {"chats", {"Team"}}}));
    EXPECT_TRUE(apps.matches("mail", std::nullopt, "team", std::nullopt));
    EXPECT_FALSE(apps.matches("Mailbox", std::nullopt, "team", std::nullopt));
    EXPECT_EQ(apps.suffix(), " · mail, team");
    EXPECT_EQ(Filters(Plan()).suffix(), "");
}

TEST(RecallTextTest, collectorBudget) {
    std::string text500(500, 'x');
    Collector collector;
    collector.add("s", std::string(1500, 'a'));
    collector.add("s", std::string(1500, 'b'));
    collector.add("s", std::string(1500, 'c'));
    collector.add("s", std::string(1296, 'd'));
    ASSERT_EQ(collector.used(), 5800u);
    collector.add(std::string(20, 'S'), text500);
    ASSERT_EQ(collector.items().size(), 5u);
    EXPECT_EQ(collector.items().back().text, std::string(179, 'x') + "…");
    EXPECT_EQ(collector.used(), 6000u);
    collector.add("s", "later");
    EXPECT_EQ(collector.items().size(), 5u);

    Collector small;
    small.add(std::string(100, 'S'), "  text  \n");
    EXPECT_EQ(small.items().back().source, std::string(80, 'S'));
    EXPECT_EQ(small.items().back().text, "text");
    small.add("other", "text");
    small.add("other", " \n ");
    EXPECT_EQ(small.items().size(), 1u) << "a repeated text and an empty text are dropped";
    for (int i = 0; i < 20; ++i)
        small.add("n", std::to_string(i));
    EXPECT_EQ(small.items().size(), 16u);

    Collector nearlyFull;
    for (int i = 0; i < 3; ++i)
        nearlyFull.add("s", std::string(1500, static_cast<char>('a' + i)));
    nearlyFull.add("s", std::string(1396, 'd'));
    ASSERT_EQ(nearlyFull.used(), 5900u);
    nearlyFull.add("s", "short");
    EXPECT_EQ(nearlyFull.items().size(), 4u) << "nothing once 5900 characters are used";

    Collector graphemes;
    graphemes.add("é", std::string(1499, 'y') + "👍🏽z");
    EXPECT_EQ(graphemes.items().back().text, std::string(1499, 'y') + "👍🏽");
    EXPECT_EQ(graphemes.used(), 1501u);
}

TEST(RecallTextTest, minutesAndShortSegments) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.2, "1 min"},    {0, "1 min"},       {-3, "1 min"},
                 {1.5, "2 min"},    {59.4, "59 min"},   {59.5, "1 h 0 min"},
                 {60, "1 h 0 min"}, {125, "2 h 5 min"}, {1e300, "16666666666666 h 40 min"}};
    for (const Case& c : cases)
        EXPECT_EQ(minutes(c.value), c.text) << c.value;
    SegmentSummary twenty;
    twenty.started = local(2026, 12, 16, 9);
    twenty.ended = twenty.started + std::chrono::duration<double>(20);
    EXPECT_EQ(twenty.minutes(), 1.0);
}

TEST(RecallTextTest, contactsAndMessagesRules) {
    RecallFormat f = format();
    auto hit = [](std::string app, std::optional<std::string> chat, std::optional<std::string> sender,
                  bool fromMe, TimePoint ts, std::string text = "hi") {
        MemoryHit h;
        h.app = std::move(app);
        h.chat = std::move(chat);
        h.sender = std::move(sender);
        h.fromMe = fromMe;
        h.ts = ts;
        h.snippet = std::move(text);
        return h;
    };
    std::vector<MemoryHit> group = {hit("Slack", "Team", "Bea", false, local(2026, 12, 16, 10)),
                                    hit("Slack", "Dana Lee", "Dana Lee", false, local(2026, 12, 16, 9)),
                                    hit("Slack", "Me alone", "Me", true, local(2026, 12, 16, 8))};
    std::string text = contacts(group, f);
    EXPECT_NE(text.find("- Slack · Team: 1 message, last Wed 10:00\u202fAM; people: Bea"), std::string::npos)
        << text;
    EXPECT_NE(text.find("- Slack · Dana Lee: 1 message, last Wed 9:00\u202fAM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("- Slack · Me alone: 1 message (1 from you), last"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("3 chats or senders.\n")) << text;

    std::vector<MemoryHit> many;
    for (int i = 20; i > 0; --i)
        many.push_back(hit("Signal", "Dana", "Dana", false,
                           local(2026, 12, 16, 5) + std::chrono::duration<double>(i * 60),
                           "m" + std::to_string(i) + "\nnext"));
    auto firstLine = [&](const char* order) {
        std::string lines = messages(many, std::nullopt, order, f).at(0).second;
        return lines.substr(0, lines.find('\n'));
    };
    EXPECT_EQ(firstLine("latest"), "Wed 5:20\u202fAM Dana: m20 next");
    EXPECT_EQ(firstLine("earliest"), "Wed 5:01\u202fAM Dana: m1 next");
    EXPECT_EQ(firstLine("relevance"), "Wed 5:07\u202fAM Dana: m7 next");
    EXPECT_TRUE(messages(many, true, "latest", f).empty());

    MemoryHit untitled = hit("Editor", std::nullopt, std::nullopt, false, local(2026, 12, 16, 9));
    untitled.window = "A very long window title that goes on and on";
    EXPECT_EQ(source(untitled, f), "Editor · A very long window title that  · Wed, Dec 16, 9:00\u202fAM");

    EntityDetail bare;
    bare.summary.name = "Zed";
    EXPECT_EQ(describe(bare, {}, f), "Zed");
}

} // namespace
} // namespace kivro::test

namespace kivro::test {

TEST(RecallFormatTest, aDueDateWithoutATimeIsItsOwnDayWithoutAClock) {
    // "2026-01-09", kept as its midnight UTC; in Los Angeles that moment is still the 8th.
    const TimePoint friday = dates::fromUnixSeconds(1767916800);
    const RecallFormat losAngeles(Calendar("America/Los_Angeles"), "en_US");
    EXPECT_EQ(losAngeles.dueDate(friday), "Jan 9, 2026");
    const TimePoint fivePm = friday + std::chrono::hours(17);
    EXPECT_EQ(losAngeles.dueDate(fivePm), losAngeles.dateTime(fivePm));
}

} // namespace kivro::test
