#include "KivroCore/Chat/ReminderParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kivro;
using Repeat = Reminder::Repeat;

namespace {

const Calendar london("Europe/London");

TimePoint at(int d, int h, int mi = 0, int mo = 9) {
    return *london.date(2026, mo, d, h, mi);
}

// Wednesday 16 September 2026, 15:30.
const TimePoint wednesday = at(16, 15, 30);

struct Row {
    const char* input;
    // Absent: the parser answers nothing.
    std::optional<TimePoint> due;
    const char* text = nullptr; // checked when given
    std::optional<Repeat> repeats = std::nullopt;
    bool needsTime = false;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.input;
}

class ReminderParserRows : public ::testing::TestWithParam<Row> {};

TEST_P(ReminderParserRows, AtWednesdayHalfPastThree) {
    const Row& row = GetParam();
    auto result = ReminderParser::parse(row.input, wednesday, london);
    if (!row.due && !row.needsTime) {
        EXPECT_FALSE(result);
        return;
    }
    ASSERT_TRUE(result);
    if (row.needsTime) {
        EXPECT_EQ(*result, ReminderParser::Result::needsTime(row.text));
        return;
    }
    ASSERT_EQ(result->kind, ReminderParser::Result::Kind::reminder);
    const Reminder& r = *result->reminder;
    EXPECT_EQ(london.format(r.due, "EEE d MMM HH:mm:ss"), london.format(*row.due, "EEE d MMM HH:mm:ss"));
    EXPECT_DOUBLE_EQ(dates::unixSeconds(r.due), dates::unixSeconds(*row.due));
    if (row.text) {
        EXPECT_EQ(r.text, row.text);
    }
    EXPECT_EQ(r.repeats, row.repeats);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.id.size(), 36u);
}

const auto seconds = [](double s) { return wednesday + std::chrono::duration<double>(s); };

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ReminderParserRows,
    ::testing::Values(
        Row{"remind me to call mom", std::nullopt, "Call mom", std::nullopt, true},
        Row{"remind me at 5 to call mom", at(16, 17), "Call mom"},
        Row{"remind me at 9 to stretch", at(16, 21), "Stretch"},
        Row{"remind me at 3 to water plants", at(17, 3), "Water plants"},
        Row{"remind me at 4:30pm to leave", at(16, 16, 30), "Leave"},
        Row{"remind me at noon to eat", at(17, 12), "Eat"},
        Row{"remind me today to send the invoice", at(17, 9), "Send the invoice"},
        Row{"remind me tomorrow to pay rent", at(17, 9), "Pay rent"},
        Row{"please remind me tomorrow morning to call the bank", at(17, 9), "Call the bank"},
        Row{"remind me tonight to take out the trash", at(16, 20), "Take out the trash"},
        Row{"remind me at 5 tonight to cook", at(16, 17), "Cook"},
        Row{"remind me this evening to read", at(16, 18), "Read"},
        Row{"remind me on friday at 5 to submit", at(18, 17), "Submit"},
        Row{"remind me in 20 minutes to check the oven", seconds(1200), "Check the oven"},
        Row{"remind me in half an hour", seconds(1800), "Reminder"},
        Row{"remind me every weekday at 9am to stand up", at(17, 9), "Stand up", Repeat::weekdays()},
        Row{"remind me every monday to plan", at(21, 9), "Plan", Repeat::weekly(2)},
        Row{"remind me every night to lock the door", at(16, 21), "Lock the door", Repeat::daily()},
        // A lone "for" is no task.
        Row{"set a reminder for 7:30pm", at(16, 19, 30), "Reminder"}, Row{"what time is it", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ReminderParserRows,
    ::testing::Values(
        // Time phrases are cut out wherever they stand.
        Row{"remind me to email the monday report", at(21, 9), "Email the report"},
        Row{"remind me at 5pm to ask about 6pm", at(16, 17), "Ask about 6pm"},
        Row{"remind me every monday at 8 to water", at(21, 8), "Water", Repeat::weekly(2)},
        Row{"remind me every day at 5 to walk", at(16, 17), "Walk", Repeat::daily()},
        Row{"remind me every day at 7 to walk", at(17, 7), "Walk", Repeat::daily()},
        Row{"remind me daily at 8pm", at(16, 20), "Reminder", Repeat::daily()},
        Row{"remind me on weekdays at 10am", at(17, 10), "Reminder", Repeat::weekdays()},
        Row{"remind me at 12 to eat", at(17, 12), "Eat"},
        Row{"remind me at 12am to sleep", at(17, 0), "Sleep"},
        Row{"remind me at 0:30 to sleep", at(17, 0, 30), "Sleep"},
        Row{"remind me tomorrow at 5 to run", at(17, 17), "Run"},
        Row{"remind me tomorrow at 7 to run", at(17, 7), "Run"},
        // A relative phrase wins over everything else.
        Row{"remind me every day in 5 minutes to drink", seconds(300), "Drink"},
        Row{"remind me in an hour", seconds(3600), "Reminder"},
        Row{"remind me in forty-five mins", seconds(2700), "Reminder"},
        Row{"remind me on wednesday at 6pm to vote", at(16, 18), "Vote"},
        Row{"remind me on wednesday at 9am to vote", at(23, 9), "Vote"},
        Row{"reminder", std::nullopt, "Reminder", std::nullopt, true},
        Row{"REMIND ME AT 5PM TO CALL MOM", at(16, 17), "CALL MOM"},
        Row{"Remind me: that e\u0301clair is ready at 6pm!", at(16, 18), "E\u0301clair is ready"},
        Row{"remind me at 25:00 to nap", std::nullopt}, Row{"remind me at 5:75pm to nap", std::nullopt},
        Row{"remind me in 99999999999999999999999999999999999999 hours", std::nullopt},
        Row{"remind me in \u0665 minutes", seconds(60), "Reminder"},
        Row{"reminders are nice", std::nullopt}));

TEST(ReminderParser, OddAndLongInputNeverFails) {
    std::string longText = "remind me at 5pm to ";
    for (int i = 0; i < 2500; ++i)
        longText += "a\u0301 ";
    auto result = ReminderParser::parse(longText, wednesday, london);
    ASSERT_TRUE(result);
    EXPECT_EQ(london.format(result->reminder->due, "HH:mm"), "17:00");
    for (std::string odd : {std::string("remind me \xff\xfe at 5pm"), std::string("remind me\0at 5", 14),
                            std::string("remind me \u202e\U0001F600 tomorrow"), std::string(10000, ' ')}) {
        auto r = ReminderParser::parse(odd, wednesday, london);
        if (r && r->reminder) {
            EXPECT_FALSE(
                r->reminder->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::strict).empty());
        }
    }
}

} // namespace
