#include "CalendarFixtures.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kivro {
namespace {

namespace fx = test::calendar;

TimePoint at(double unix) {
    return dates::fromUnixSeconds(unix);
}

// One coming event (an hour after fx::kNow) named `uid`, then `more` lines of the file.
std::string calendarOf(const std::string& uid, const std::string& more) {
    return fx::wrap("BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid +
                    "\r\nDTSTART:20260310T100000Z\r\nDURATION:PT30M\r\nEND:VEVENT\r\n" + more);
}

std::string repeated(std::size_t times, const std::string& text) {
    std::string out;
    out.reserve(times * text.size());
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Past one-off events, four lines each.
std::string pastEvents(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "BEGIN:VEVENT\r\nUID:p" + std::to_string(i) + "\r\nDTSTART:20200101T090000Z\r\nEND:VEVENT\r\n";
    return out;
}

// An event that is over, with these lines.
std::string pastEventWith(const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:lines\r\nDTSTART:20200101T090000Z\r\n" + lines + "END:VEVENT\r\n";
}

CalendarSet::Source store(const std::string& name, std::string text) {
    CalendarSet::Source source;
    source.name = name;
    source.text = std::move(text);
    return source;
}

CalendarSet::Coming reload(CalendarSet& set, const std::vector<CalendarSet::Source>& sources) {
    return set.coming(sources, at(fx::kNow), at(fx::kNow + calendarevents::kWindowAfter), {{}, "UTC"});
}

std::vector<std::string> titles(const CalendarSet::Coming& coming) {
    std::vector<std::string> out;
    for (const CalendarOccurrence& o : coming.occurrences)
        out.push_back(o.title);
    return out;
}

} // namespace

TEST(CalendarSet, ItsMeasureCountsWhatTheParserWouldMake) {
    const CalendarExtent extent = ParsedCalendar::measure(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDESCRIPTION:a, b\r\n and, c\r\n"
        "EXDATE;TZID=\"x:y,z\":20260101T000000,20260102T000000\r\n\r\nrdate:20260103T000000Z,\r\n"
        " 20260104T000000Z\r\nCATEGORIES:a,b,c\r\nEND:VEVENT\r\nbegin:vevent\r\nEND:VEVENT\r\nEND:VCALENDAR");
    EXPECT_EQ(extent.events, 2u);
    EXPECT_EQ(extent.dates, 4u);
    EXPECT_EQ(extent.properties, 11u + 1 + 1 + 2); // lines, and the values split from them
}

// A calendar made to hold the app's memory (a hundred thousand events, tens of thousands of
// excluded dates, lines by the hundred thousand) is skipped before it is parsed, with what was
// too much; one just within each limit is read.
TEST(CalendarSet, ACalendarBeyondItsLimitsIsSkippedWithTheReason) {
    struct Case {
        const char* name;
        std::string more;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"events at the limit", pastEvents(CalendarSet::kMaxEventsPerCalendar - 1), std::nullopt},
        {"events past the limit", pastEvents(CalendarSet::kMaxEventsPerCalendar), "more than 25,000 events"},
        {"excluded dates at the limit",
         pastEventWith("RRULE:FREQ=DAILY;COUNT=3\r\n" +
                       repeated(CalendarSet::kMaxDatesPerCalendar / 2, "EXDATE:20200102T090000Z\r\n") +
                       "EXDATE:" + repeated(CalendarSet::kMaxDatesPerCalendar / 2 - 1, "20200103T090000Z,") +
                       "20200104T090000Z\r\n"),
         std::nullopt},
        {"excluded dates past the limit",
         pastEventWith("RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:" +
                       repeated(CalendarSet::kMaxDatesPerCalendar, "20200103T090000Z,") +
                       "20200104T090000Z\r\n"),
         "more than 20,000 excluded or added dates"},
        {"added dates past the limit",
         pastEventWith(repeated(CalendarSet::kMaxDatesPerCalendar + 1, "RDATE:20200103T090000Z\r\n")),
         "more than 20,000 excluded or added dates"},
        {"lines past the memory limit",
         pastEventWith(
             repeated(CalendarSet::kMaxCalendarMemory / CalendarExtent::kBytesPerProperty, "X-A:1\r\n")),
         "too large to keep in memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarSet set;
        const auto coming = reload(set, {store("“Hostile”", calendarOf("Standup", c.more))});
        if (c.reason) {
            EXPECT_EQ(coming.skipped, (std::vector<CalendarSet::Skipped>{{"“Hostile”", *c.reason}}));
            EXPECT_TRUE(coming.occurrences.empty());
            EXPECT_EQ(set.parses(), 0) << "a calendar past its limits is never parsed";
            EXPECT_EQ(set.heldMemory(), 0u);
        } else {
            EXPECT_TRUE(coming.skipped.empty()) << coming.skipped.front().reason;
            EXPECT_EQ(titles(coming), std::vector<std::string>{"Standup"});
            EXPECT_LE(set.heldMemory(), CalendarSet::kMaxCalendarMemory);
        }
    }
}

// Calendars that fit one by one but not all together: those that come first are kept, the one
// that would pass the whole set's share is skipped and named, and read once there is room.
TEST(CalendarSet, CalendarsTogetherKeepWithinTheSetsMemory) {
    // Each takes a little more than a third of the set's share.
    const std::size_t lines = CalendarSet::kMaxHeldMemory / 3 / CalendarExtent::kBytesPerProperty + 1000;
    const std::string fat = pastEventWith(repeated(lines, "X-A:1\r\n"));
    std::vector<CalendarSet::Source> sources = {store("“One”", calendarOf("One", fat)),
                                                store("“Two”", calendarOf("Two", fat)),
                                                store("“Three”", calendarOf("Three", fat))};
    CalendarSet set;
    auto coming = reload(set, sources);
    EXPECT_EQ(titles(coming), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(coming.skipped, (std::vector<CalendarSet::Skipped>{
                                  {"“Three”", "too large to keep along with the other calendars"}}));
    EXPECT_LE(set.heldMemory(), CalendarSet::kMaxHeldMemory);
    EXPECT_EQ(set.parses(), 2);

    coming = reload(set, sources);
    EXPECT_EQ(coming.skipped.size(), 1u);
    EXPECT_EQ(set.parses(), 2) << "nothing changed, nothing is parsed again";

    sources.erase(sources.begin());
    coming = reload(set, sources);
    EXPECT_EQ(titles(coming), (std::vector<std::string>{"Two", "Three"}));
    EXPECT_TRUE(coming.skipped.empty());
    EXPECT_LE(set.heldMemory(), CalendarSet::kMaxHeldMemory);
}

} // namespace kivro

namespace kivro {
namespace {

std::string every(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i)
        out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// One yearly event at every month, day, hour, minute and second: 768 bytes that ask the
// recurrence library to walk millions of occurrences in one call before its first answer.
std::string everySecondOfTheYear(const std::string& start, const std::string& more = {}) {
    return "BEGIN:VEVENT\r\nUID:y\r\nSUMMARY:Y\r\nDTSTART:" + start +
           "\r\nRRULE:FREQ=YEARLY;BYMONTH=" + every(1, 12) + ";BYMONTHDAY=" + every(1, 31) +
           ";BYHOUR=" + every(0, 23) + ";BYMINUTE=" + every(0, 59) + ";BYSECOND=" + every(0, 59) + more +
           "\r\nEND:VEVENT\r\n";
}

} // namespace

// The library's first answer is paid for before it is asked: a rule whose first answer would walk
// for seconds is skipped as too much work, at once, beside a calendar that is read.
TEST(CalendarSet, ARuleWhoseFirstAnswerWouldWalkForSecondsIsTooMuchWork) {
    for (const std::string& rule :
         {everySecondOfTheYear("20200101T000000Z"), everySecondOfTheYear("20251218T000000Z", ";COUNT=5")}) {
        CalendarSet set;
        const auto coming =
            reload(set, {store("“Hostile”", fx::wrap(rule)), store("“Work”", calendarOf("Standup", ""))});
        EXPECT_EQ(coming.skipped,
                  (std::vector<CalendarSet::Skipped>{{"“Hostile”", "its repeats are too much work"}}));
        EXPECT_EQ(titles(coming), std::vector<std::string>{"Standup"});
    }
}

// Quitting does not wait for a reload: once the stop flag is set, what is left is skipped.
TEST(CalendarSet, AStoppedReloadSkipsWhatIsLeft) {
    CalendarSet set;
    const std::atomic<bool> stop{true};
    const auto coming = set.coming({store("“Work”", calendarOf("Standup", ""))}, at(fx::kNow),
                                   at(fx::kNow + calendarevents::kWindowAfter), {{}, "UTC"}, &stop);
    EXPECT_TRUE(coming.occurrences.empty());
    EXPECT_EQ(coming.skipped.size(), 1u);
}

TEST(ExpansionBudget, EndsAtItsDeadlineOrItsStopFlag) {
    using Clock = ExpansionBudget::Clock;
    ExpansionBudget open(100, Clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(open.take(10));
    ExpansionBudget late(100, Clock::now() - std::chrono::seconds(1));
    EXPECT_FALSE(late.take());
    EXPECT_TRUE(late.exhausted());
    std::atomic<bool> stop{false};
    ExpansionBudget stoppable(100, Clock::time_point::max(), &stop);
    EXPECT_TRUE(stoppable.take());
    stop = true;
    EXPECT_FALSE(stoppable.take());
    EXPECT_EQ(stoppable.left(), 0u);
}

} // namespace kivro
