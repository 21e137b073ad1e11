#include "KivroCore/Chat/Reminder.h"

#include <gtest/gtest.h>

using namespace kivro;
using Repeat = Reminder::Repeat;
using Json = nlohmann::json;

namespace {

const Calendar london("Europe/London");
const char* kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TimePoint at(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return *london.date(y, mo, d, h, mi, s);
}

TimePoint utc(const char* iso) {
    return *dates::parseIso8601(iso);
}

Reminder repeating(TimePoint due, Repeat rule) {
    return Reminder(kId, "Stretch", due, rule);
}

} // namespace

TEST(Reminder, NextOccurrenceDropsSecondsAndSkipsDaysTheRuleRefuses) {
    struct Case {
        const char* name;
        Reminder reminder;
        TimePoint after;
        std::optional<TimePoint> expected;
    };
    const Case cases[] = {
        {"seconds dropped", repeating(at(2026, 9, 16, 8, 0, 30), Repeat::daily()), at(2026, 9, 16, 8, 0, 10),
         at(2026, 9, 17, 8)},
        {"weekdays after Friday evening", repeating(at(2026, 9, 16, 9), Repeat::weekdays()),
         at(2026, 9, 18, 18), at(2026, 9, 21, 9)},
        {"weekly Sunday a week on", repeating(at(2026, 9, 20, 9), Repeat::weekly(1)), at(2026, 9, 20, 10),
         at(2026, 9, 27, 9)},
        // 01:30 does not exist on 29 March: the next existing time, 02:00 BST.
        {"spring gap", repeating(at(2026, 3, 27, 1, 30), Repeat::daily()), at(2026, 3, 28, 12),
         utc("2026-03-29T01:00:00Z")},
        // 01:30 happens twice on 25 October: the first one, still in BST.
        {"autumn repeat", repeating(at(2026, 10, 23, 1, 30), Repeat::daily()), at(2026, 10, 24, 12),
         utc("2026-10-25T00:30:00Z")},
        {"unplaceable due counts as nine", repeating(dates::fromReferenceSeconds(1e300), Repeat::daily()),
         at(2026, 9, 16, 10), at(2026, 9, 17, 9)},
        {"one-shot", Reminder(kId, "x", at(2026, 9, 16, 9)), at(2026, 9, 16, 10), std::nullopt},
        {"weekday no rule allows", repeating(at(2026, 9, 16, 9), Repeat::weekly(9)), at(2026, 9, 16, 10),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reminder.nextOccurrence(c.after, london), c.expected) << c.name;
}

TEST(Reminder, RepeatMatchesAndLabels) {
    EXPECT_TRUE(Repeat::daily().matches(1));
    EXPECT_FALSE(Repeat::weekdays().matches(1));
    EXPECT_TRUE(Repeat::weekdays().matches(6));
    EXPECT_FALSE(Repeat::weekdays().matches(7));
    EXPECT_TRUE(Repeat::weekly(3).matches(3));
    EXPECT_FALSE(Repeat::weekly(3).matches(4));
    EXPECT_EQ(Repeat::daily().label("en_US"), "Every day");
    EXPECT_EQ(Repeat::weekdays().label("en_US"), "Every weekday");
    EXPECT_EQ(Repeat::weekly(1).label("en_US"), "Every Sunday");
    EXPECT_EQ(Repeat::weekly(2).label("en_US"), "Every Monday");
    EXPECT_EQ(Repeat::weekly(2).label("fr_FR"), "Every lundi");
    for (int odd : {0, 8, 99, -5})
        EXPECT_EQ(Repeat::weekly(odd).label("en_US"), "Every week") << odd;
    EXPECT_EQ(Repeat::weekly(2), Repeat::weekly(2));
    EXPECT_NE(Repeat::weekly(2), Repeat::weekly(3));
    EXPECT_NE(Repeat::daily(), Repeat::weekdays());
}

TEST(Reminder, JsonFormOfTheFile) {
    Reminder once(kId, "Call mom", dates::fromReferenceSeconds(800000000.25));
    EXPECT_EQ(once.toJson(), Json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"Call mom",)"
                                         R"("due":800000000.25,"done":false})"));
    Reminder weekly(kId, "Plan", dates::fromReferenceSeconds(1), Repeat::weekly(2), true);
    EXPECT_EQ(weekly.toJson()["repeats"], Json::parse(R"({"weekly":{"weekday":2}})"));
    EXPECT_EQ(Reminder::fromJson(weekly.toJson()), weekly);

    Reminder zero = Reminder::fromJson(
        Json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","text":"x","due":0,"done":false})"));
    EXPECT_EQ(zero.id, kId);
    EXPECT_EQ(zero.due, utc("2001-01-01T00:00:00Z"));
    EXPECT_FALSE(zero.repeats);

    auto repeatOf = [](const char* json) { return Repeat::fromJson(Json::parse(json)); };
    EXPECT_EQ(repeatOf(R"({"daily":{},"hourly":{"every":2}})"), Repeat::daily());
    EXPECT_EQ(repeatOf(R"({"weekdays":{"x":1}})"), Repeat::weekdays());
    for (const char* bad : {R"({"daily":{},"weekly":{"weekday":2}})", R"({})", R"({"hourly":{}})"}) {
        try {
            repeatOf(bad);
            FAIL() << bad;
        } catch (const ReminderDecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    for (const char* bad :
         {R"({"daily":true})", R"({"weekly":{}})", R"({"weekly":{"weekday":"2"}})", R"([])"})
        EXPECT_THROW(repeatOf(bad), ReminderDecodeError) << bad;
}

TEST(ReminderList, OneBadElementKeepsTheOthers) {
    const std::string good1 = Reminder(kId, "One", dates::fromReferenceSeconds(10)).toJson().dump();
    const std::string good2 = Reminder("0A9B3C4D-0000-4000-8000-000000000001", "Two",
                                       dates::fromReferenceSeconds(20), Repeat::daily())
                                  .toJson()
                                  .dump();
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
        bool damaged;
    };
    const Case cases[] = {
        {"clean", "[" + good1 + "," + good2 + "]", {"One", "Two"}, false},
        {"empty list", "[]", {}, false},
        {"wrong types",
         "[" + good1 + R"(,{"id":5,"text":"x","due":1,"done":false},)" + good2 + "]",
         {"One", "Two"},
         true},
        {"missing done",
         "[" + good1 + R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"x","due":1}])",
         {"One"},
         true},
        {"repeats null",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"N","due":1,"done":true,"repeats":null}])",
         {"N"},
         false},
        {"bad id", R"([{"id":"not-a-uuid","text":"x","due":1,"done":false},)" + good2 + "]", {"Two"}, true},
        {"due out of range",
         "[" + good1 +
             R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"x","due":1e400,"done":false},)" +
             good2 + "]",
         {"One", "Two"},
         true},
        {"invalid UTF-8",
         "[" + good1 +
             ",{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"text\":\"\xff\xfe]\","
             "\"due\":1,\"done\":false}," +
             good2 + "]",
         {"One", "Two"},
         true},
        {"truncated", "[" + good1 + "," + good2.substr(0, 30), {"One"}, true},
        {"not an array", R"({"reminders":[]})", {}, true},
        {"empty file", "", {}, true},
        {"nesting", std::string(5000, '['), {}, true},
    };
    for (const Case& c : cases) {
        ReminderList list = ReminderList::decode(c.bytes);
        std::vector<std::string> texts;
        for (const Reminder& r : list.reminders)
            texts.push_back(r.text);
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(list.damaged, c.damaged) << c.name;
    }
}

TEST(ReminderList, EncodesOneCompactLine) {
    std::vector<Reminder> list{Reminder(kId, "A \"quoted\" text", dates::fromReferenceSeconds(1.5))};
    std::string bytes = ReminderList::encode(list);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_EQ(ReminderList::decode(bytes).reminders, list);
    EXPECT_EQ(ReminderList::encode({}), "[]");
}

TEST(Reminder, DueLabelInTheUsersLocale) {
    const TimePoint now = at(2026, 9, 16, 15, 30);
    auto label = [&](TimePoint due, std::optional<Repeat> rule = std::nullopt) {
        return reminderDueLabel(Reminder(kId, "x", due, rule), now, london, "en_US");
    };
    const std::string nnbsp = "\u202F"; // ICU's space before the day period
    EXPECT_EQ(label(at(2026, 9, 16, 17)), "Today at 5:00" + nnbsp + "PM");
    EXPECT_EQ(label(at(2026, 9, 17, 9)), "Tomorrow at 9:00" + nnbsp + "AM");
    EXPECT_EQ(label(at(2026, 9, 21, 9), Repeat::weekly(2)), "Every Monday at 9:00" + nnbsp + "AM");
    EXPECT_EQ(label(at(2026, 9, 25, 18, 5)), "Friday, Sep 25, 6:05" + nnbsp + "PM");
    EXPECT_EQ(reminderDueLabel(Reminder(kId, "x", at(2026, 9, 16, 17)), now, london, "de_DE"),
              "Today at 17:00");
    // The app's own time style, given the hour and minute in the calendar's zone.
    const auto ownTime = [](int hour, int minute) {
        return std::to_string(hour) + "h" + (minute < 10 ? "0" : "") + std::to_string(minute);
    };
    const auto own = [&](TimePoint due, std::optional<Repeat> rule = std::nullopt) {
        return reminderDueLabel(Reminder(kId, "x", due, rule), now, london, "en_US", ownTime);
    };
    EXPECT_EQ(own(at(2026, 9, 16, 17)), "Today at 17h00");
    EXPECT_EQ(own(at(2026, 9, 21, 9), Repeat::weekly(2)), "Every Monday at 9h00");
    EXPECT_EQ(own(at(2026, 9, 25, 18, 5)), "Friday, Sep 25, 18h05");
}

TEST(Reminder, NewIdsAreUpperCaseVersionFourUUIDs) {
    std::string a = Reminder::newID();
    std::string b = Reminder::newID();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b}) {
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << id;
        EXPECT_EQ(Reminder::fromJson(Reminder(id, "x", TimePoint{}).toJson()).id, id);
    }
}
