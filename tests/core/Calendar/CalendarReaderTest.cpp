#include "CalendarFixtures.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarReader.h"
#include "KivroCore/Calendar/MeetingLink.h"
#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kivro {
namespace {

namespace fx = test::calendar;

TimePoint at(double unix) {
    return dates::fromUnixSeconds(unix);
}

CalendarExpansion expand(const std::string& ics, double now, ExpansionBudget& budget,
                         CalendarReadOptions options = {}) {
    if (options.localZone.empty())
        options.localZone = "Europe/London";
    return ParsedCalendar::parse(ics).coming(at(now), at(now + calendarevents::kWindowAfter), options, budget,
                                             calendarevents::kMaxEvents);
}

std::vector<CalendarOccurrence> read(const std::string& ics, double now, CalendarReadOptions options = {}) {
    ExpansionBudget budget(calendarevents::kStepsPerCalendar);
    CalendarExpansion expansion = expand(ics, now, budget, std::move(options));
    EXPECT_TRUE(expansion.complete);
    return expansion.occurrences;
}

std::vector<std::string> idsOf(const std::vector<CalendarOccurrence>& occurrences) {
    std::vector<std::string> out;
    for (const auto& o : occurrences)
        out.push_back(o.id);
    return out;
}

std::string utc(double unix) {
    return dates::format(at(unix), "yyyyMMdd'T'HHmmss'Z'", "en_US_POSIX", "UTC");
}

std::string event(const std::string& uid, double start, const std::string& more = {}) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + utc(start) + "\r\n" + more + "END:VEVENT\r\n";
}

std::vector<CalendarOccurrence> comingFromSet(CalendarReadOptions options = {}) {
    std::vector<CalendarOccurrence> all;
    for (const auto& f : fx::kSet) {
        auto some = read(f.ics, fx::kNow, options);
        all.insert(all.end(), some.begin(), some.end());
    }
    return calendarevents::coming(std::move(all), at(fx::kNow));
}

TEST(CalendarReader, TheFixtureSetGivesTheComingEventsInOrder) {
    auto events = comingFromSet({.ownAddresses = {"me@example.com"}, .localZone = {}});
    // Running first; the weekly's override replaces Tuesday's and the exception drops Wednesday's;
    // cancelled, all-day and ended events never show.
    EXPECT_EQ(idsOf(events), (std::vector<std::string>{"running@1773122400.0", "weekly@1773140400.0",
                                                       "links@1773151200.0", "evil@1773158400.0"}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].title, "Standup (moved)");
    EXPECT_EQ(dates::unixSeconds(events[1].end) - dates::unixSeconds(events[1].start), 900);
    EXPECT_EQ(events[0].joinURL, "https://acme.zoom.us/j/123?pwd=x");
    EXPECT_EQ(events[0].attendees, (std::vector<std::string>{"sam@example.com", "Ada Lovelace"}));
    EXPECT_EQ(events[0].color, "teal");
    EXPECT_EQ(events[2].joinURL, "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(events[3].joinURL, "https://Zoom.US/j/3");
    EXPECT_FALSE(events[3].color);
}

TEST(CalendarReader, BerlinAcrossTheClockChangeWithItsOwnOrTheSystemsZone) {
    for (const std::string& ics : {fx::kBerlin, fx::kBerlinSystemZone}) {
        auto events = calendarevents::coming(read(ics, fx::kBerlinNow), at(fx::kBerlinNow));
        // Sunday 29 March 10:00 CEST is 08:00 UTC (Saturday's was at 09:00 UTC), and so is Monday's,
        // which starts right at the window's end.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].id, "berlin@1774771200.0");
        EXPECT_EQ(dates::unixSeconds(events[0].end), 1774771200 + 1800);
        EXPECT_EQ(events[1].id, "berlin@1774857600.0");
    }
}

// Seen at each moment around one of its starts, the meeting shows with its own times until it
// ends, then is gone: the next is a week away, beyond the window. The all-day event of the same
// days never shows.
TEST(CalendarReader, AWeeklyMeetingIsComingUntilItEndsInEveryZoneAndSeason) {
    for (const fx::ZoneSeason& c : fx::kZoneSeasons) {
        SCOPED_TRACE(c.name);
        const Calendar clock(c.meetingZone.empty() ? c.userZone : c.meetingZone);
        const double start = dates::unixSeconds(*clock.date(c.year, c.month, c.day, 10, 0));
        const std::string ics = fx::wrap(fx::weeklySyncEvent(c.meetingZone) + fx::kWeeklyAllDayEvent);
        for (double moment : fx::kMoments) {
            SCOPED_TRACE(moment);
            const double now = start + moment;
            auto events = calendarevents::coming(
                read(ics, now, {.ownAddresses = {}, .localZone = c.userZone}), at(now));
            if (moment == fx::kAtEnd) {
                EXPECT_TRUE(events.empty());
                continue;
            }
            EXPECT_EQ(idsOf(events), (std::vector<std::string>{"sync@" + shortestSeconds(start)}));
            if (!events.empty())
                EXPECT_EQ(dates::unixSeconds(events[0].end), start + 1800);
        }
    }
}

// A daily meeting at 08:00 in Tokyo, the evening before in UTC, seen half an hour into Tuesday's.
TEST(CalendarReader, ExceptionsToASeriesEastOfUTCTakeTheirOwnDay) {
    const Calendar tokyo("Asia/Tokyo");
    auto eight = [&](int day, int minute = 0) {
        return dates::unixSeconds(*tokyo.date(2026, 1, day, 8, minute));
    };
    const double now = eight(13, 30);
    struct Case {
        const char* name;
        std::string more;
        std::vector<double> starts;
    };
    const Case cases[] = {
        {"none", "", {eight(13), eight(14)}},
        {"that time", "EXDATE;TZID=Asia/Tokyo:20260113T080000\r\n", {eight(14)}},
        {"that day", "EXDATE;VALUE=DATE:20260113\r\n", {eight(14)}},
        {"the day before in UTC", "EXDATE;VALUE=DATE:20260112\r\n", {eight(13), eight(14)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ics =
            fx::wrap("BEGIN:VEVENT\r\nUID:d\r\nDTSTART;TZID=Asia/Tokyo:20250107T080000\r\n"
                     "DTEND;TZID=Asia/Tokyo:20250107T090000\r\nRRULE:FREQ=DAILY\r\n" +
                     c.more + "END:VEVENT\r\n");
        std::vector<std::string> ids;
        for (double start : c.starts)
            ids.push_back("d@" + shortestSeconds(start));
        EXPECT_EQ(idsOf(read(ics, now, {.ownAddresses = {}, .localZone = "Asia/Tokyo"})), ids);
    }
    // Tuesday's moved to 08:45: the moved one, then Wednesday's.
    const std::string moved = fx::wrap(
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTART;TZID=Asia/Tokyo:20250107T080000\r\n"
        "DTEND;TZID=Asia/Tokyo:20250107T090000\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Moved\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20260113T080000\r\n"
        "DTSTART;TZID=Asia/Tokyo:20260113T084500\r\nDTEND;TZID=Asia/Tokyo:20260113T093000\r\nEND:VEVENT\r\n");
    auto events = read(moved, now, {.ownAddresses = {}, .localZone = "Asia/Tokyo"});
    EXPECT_EQ(idsOf(events), (std::vector<std::string>{"d@" + shortestSeconds(eight(13, 45)),
                                                       "d@" + shortestSeconds(eight(14))}));
}

TEST(CalendarReader, TenEventsGiveTheSixEarliest) {
    std::string events;
    for (int i = 9; i >= 0; --i) {
        std::string hour = std::to_string(10 + i);
        events += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nDTSTART:20260310T" + hour +
                  "0000Z\r\nDTEND:20260310T" + hour + "3000Z\r\nEND:VEVENT\r\n";
    }
    auto coming = calendarevents::coming(read(fx::wrap(events), fx::kNow), at(fx::kNow));
    ASSERT_EQ(coming.size(), 6u);
    for (std::size_t i = 0; i < coming.size(); ++i)
        EXPECT_EQ(coming[i].id.substr(0, 2), "e" + std::to_string(i));
    EXPECT_EQ(coming[0].title, "Untitled");
}

TEST(CalendarReader, BadInputIsSkipped) {
    const std::string good = "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20260310T120000Z\r\nEND:VEVENT\r\n";
    struct Case {
        const char* name;
        std::string ics;
        std::size_t events;
    };
    const Case cases[] = {
        {"garbage", "this is not a calendar", 0},
        {"binary", std::string("\0\x01\xff\xfe BEGIN:VCALENDAR\0", 20), 0},
        {"truncated", fx::kWeekly.substr(0, fx::kWeekly.size() / 2), 0},
        {"no start", fx::wrap("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:x\r\nEND:VEVENT\r\n" + good), 1},
        {"unknown zone",
         fx::wrap("BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=Mars/Olympus:20260310T120000\r\nEND:VEVENT\r\n" +
                  good),
         1},
        {"until before start",
         fx::wrap("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260310T120000Z\r\nRRULE:FREQ=DAILY;UNTIL="
                  "20250101T000000Z\r\n"
                  "END:VEVENT\r\n" +
                  good),
         1},
        {"bad date", fx::wrap("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20261399T999999Z\r\nEND:VEVENT\r\n" + good),
         1},
        {"too large", fx::wrap(good + std::string(ParsedCalendar::kMaxBytes, 'x')), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto events = read(c.ics, fx::kNow);
        EXPECT_EQ(events.size(), c.events);
        if (c.events == 1) {
            EXPECT_EQ(events[0].id, "good@1773144000.0");
        }
    }
}

TEST(CalendarReader, AnEndlessSecondlyRuleIsBounded) {
    auto ics = fx::wrap(
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n");
    auto started = std::chrono::steady_clock::now();
    auto events = read(ics, fx::kNow);
    // An occurrence of no length has ended at its own start: the next seconds after now.
    EXPECT_EQ(idsOf(events),
              (std::vector<std::string>{"s@1773133201.0", "s@1773133202.0", "s@1773133203.0",
                                        "s@1773133204.0", "s@1773133205.0", "s@1773133206.0"}));
    // Generous: only a walk from 2020 second by second would come near it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(CalendarReader, AThousandRulesOfAMillionSecondsEachGiveOnlyTheNextFew) {
    // Half ended long ago, half run through now: a file of 100 KB whose occurrences would number a
    // billion. Only the first six after now are ever made, and equal starts keep the file's order.
    std::string events;
    for (int i = 0; i < 1000; ++i) {
        const double start = i < 500 ? fx::kNow - 30 * 86400 : fx::kNow - 10 * 86400 + (i - 500) * 1728;
        events +=
            event("s" + std::to_string(i), start, "SUMMARY:Tick\r\nRRULE:FREQ=SECONDLY;COUNT=1000000\r\n");
    }
    ExpansionBudget budget(calendarevents::kStepsPerCalendar);
    CalendarExpansion expansion = expand(fx::wrap(events), fx::kNow, budget);
    ASSERT_TRUE(expansion.complete);
    EXPECT_EQ(idsOf(expansion.occurrences),
              (std::vector<std::string>{"s500@1773133201.0", "s501@1773133201.0", "s502@1773133201.0",
                                        "s503@1773133201.0", "s504@1773133201.0", "s505@1773133201.0"}));
    EXPECT_GT(budget.left(), calendarevents::kStepsPerCalendar - 10'000);
}

TEST(CalendarReader, RulesThatNeverFallCostAlmostNothing) {
    struct Case {
        const char* rule;
        const char* start;
    };
    // Each would keep the recurrence library searching for seconds to hours.
    const Case cases[] = {
        {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=HOURLY;BYMONTH=4;BYMONTHDAY=31", "20260101T100000Z"},
        {"FREQ=SECONDLY;BYYEARDAY=366;BYMONTH=1", "20260101T100000Z"},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;BYHOUR=1,2,3,4,5,6,7,8;BYMINUTE=1,2,3,4,5,6,7,8",
         "20260101T100000Z"},
        {"FREQ=WEEKLY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=MONTHLY;BYDAY=5MO;BYMONTHDAY=1", "20260101T100000Z"},
        {"FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=9", "20260101T100000Z"},
        {"FREQ=MONTHLY;INTERVAL=2;BYMONTH=3", "20260201T100000Z"},
        {"FREQ=MONTHLY;BYMONTH=2;COUNT=5", "20260131T100000Z"},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "20260101T100000Z"},
        {"FREQ=YEARLY;BYDAY=5MO;BYMONTHDAY=1", "20260101T100000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ExpansionBudget budget(1000);
        CalendarExpansion expansion = expand(fx::wrap(std::string("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:") +
                                                      c.start + "\r\nRRULE:" + c.rule + "\r\nEND:VEVENT\r\n"),
                                             fx::kNow, budget);
        EXPECT_TRUE(expansion.complete);
        EXPECT_TRUE(expansion.occurrences.empty());
        EXPECT_GT(budget.left(), 900u);
    }
}

TEST(CalendarReader, AFileOfRulesThatNeverFallIsReadWithinTheBudget) {
    const std::string rules[] = {
        "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30",
        "FREQ=MINUTELY;BYMONTH=4;BYMONTHDAY=31",
        "FREQ=HOURLY;BYMONTH=6;BYMONTHDAY=31",
        "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYDAY=5MO;BYMONTHDAY=1",
        "FREQ=YEARLY;BYMONTH=11;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYDAY=TU;BYMONTHDAY=1,2,3;BYSETPOS=4",
    };
    // 4.3 MB, as large as the one that took minutes to expand.
    std::string events;
    for (int i = 0; events.size() < 4'300'000; ++i)
        events += "BEGIN:VEVENT\r\nUID:never" + std::to_string(i) + "\r\nDTSTART:20" +
                  std::to_string(10 + i % 16) +
                  "0101T100000Z\r\nSUMMARY:Never\r\nDURATION:PT1H\r\nRRULE:" + rules[i % std::size(rules)] +
                  "\r\nEND:VEVENT\r\n";
    ExpansionBudget budget(calendarevents::kStepsPerCalendar);
    CalendarExpansion expansion = expand(fx::wrap(events), fx::kNow, budget);
    EXPECT_TRUE(expansion.complete);
    EXPECT_TRUE(expansion.occurrences.empty());
}

TEST(CalendarReader, AWalkLongerThanTheBudgetStopsAndSaysSo) {
    // Counted from 2020 at one second of every minute: only counting a million of them could tell
    // whether any is left.
    ExpansionBudget budget(calendarevents::kStepsPerCalendar);
    CalendarExpansion expansion = expand(
        fx::wrap("BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000;"
                 "BYSECOND=0\r\nEND:VEVENT\r\n" +
                 event("next", fx::kNow + 600)),
        fx::kNow, budget);
    EXPECT_FALSE(expansion.complete);
    EXPECT_TRUE(budget.exhausted());
}

TEST(CalendarReader, RulesMoreOftenThanDailyKeepTheirStepFromTheStart) {
    // Every five hours from 1 January 10:00 is 08:00 and 13:00 on 10 March, whatever the walk skips;
    // every quarter hour from 08:00 within 9 and 10 o'clock starts at 09:00, and lasts ten minutes.
    auto events = read(fx::wrap(event("five", 1767261600, "RRULE:FREQ=HOURLY;INTERVAL=5\r\n") +
                                event("quarter", fx::kNow - 3600,
                                      "DURATION:PT10M\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10\r\n")),
                       fx::kNow);
    EXPECT_EQ(idsOf(events), (std::vector<std::string>{"quarter@1773133200.0", "quarter@1773134100.0",
                                                       "quarter@1773135000.0", "quarter@1773135900.0",
                                                       "quarter@1773136800.0", "quarter@1773137700.0"}));
    auto five = read(fx::wrap(event("five", 1767261600, "RRULE:FREQ=HOURLY;INTERVAL=5\r\n")), fx::kNow);
    ASSERT_FALSE(five.empty());
    EXPECT_EQ(five[0].id, "five@1773147600.0");
}

TEST(CalendarReader, ReadableOnlyForCalendars) {
    EXPECT_TRUE(ParsedCalendar::parse(fx::kWeekly).readable());
    EXPECT_TRUE(ParsedCalendar::parse(fx::wrap("")).readable());
    EXPECT_FALSE(ParsedCalendar::parse("hello").readable());
    EXPECT_FALSE(ParsedCalendar::parse("").readable());
}

TEST(CalendarReader, ShortestSeconds) {
    EXPECT_EQ(shortestSeconds(1741600800), "1741600800.0");
    EXPECT_EQ(shortestSeconds(1700000000), "1700000000.0");
    EXPECT_EQ(shortestSeconds(0.5), "0.5");
}

TEST(MeetingLink, HostsAndSchemes) {
    struct Case {
        const char* url;
        bool meeting;
    };
    const Case cases[] = {
        {"https://zoom.us/j/1", true},
        {"https://acme.zoom.us/j/1", true},
        {"https://Zoom.US/j/1", true},
        {"https://evilzoom.us/j/1", false},
        {"http://zoom.us/j/1", false},
        {"https://zoom.us.evil.com/j/1", false},
        {"https://meet.google.com/abc", true},
        {"https://teams.microsoft.com/l/1", true},
        {"https://teams.live.com/meet/1", true},
        {"https://acme.webex.com/x", true},
        {"https://whereby.com/room", true},
        {"https://facetime.apple.com/join", true},
        {"https://around.co/r/1", true},
        {"https://example.com", false},
        {"zoom.us/j/1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingLink::isMeetingLink(c.url), c.meeting) << c.url;
}

TEST(MeetingLink, FindsLinksAndPicksTheFirstMeetingLink) {
    EXPECT_EQ(MeetingLink::findLinks("see (https://a.com/x_(y)) and http://b.org/p, or <https://c.net>."),
              (std::vector<std::string>{"https://a.com/x_(y)", "http://b.org/p", "https://c.net"}));
    EXPECT_EQ(MeetingLink::joinURL("https://example.com", "https://meet.google.com/a",
                                   "https://teams.microsoft.com/b"),
              "https://meet.google.com/a");
    EXPECT_EQ(MeetingLink::joinURL("https://zoom.us/j/9", "https://meet.google.com/a", ""),
              "https://zoom.us/j/9");
    EXPECT_EQ(MeetingLink::joinURL("", "", ""), std::nullopt);
    EXPECT_EQ(MeetingLink::joinURL("", "Room 4", "http://zoom.us/j/1"), std::nullopt);
}

TEST(CalendarEvents, NudgeLabels) {
    EXPECT_EQ(calendarevents::nudgeLabel(300), "5m");
    EXPECT_EQ(calendarevents::nudgeLabel(301), std::nullopt);
    EXPECT_EQ(calendarevents::nudgeLabel(30), "1m");
    EXPECT_EQ(calendarevents::nudgeLabel(0), std::nullopt);
    EXPECT_EQ(calendarevents::nudgeLabel(-5), std::nullopt);
}

} // namespace
} // namespace kivro
