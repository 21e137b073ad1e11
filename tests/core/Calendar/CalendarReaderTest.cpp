#include "CalendarFixtures.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarReader.h"
#include "KivroCore/Calendar/MeetingLink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kivro {
namespace {

namespace fx = test::calendar;

TimePoint at(double unix) {
    return dates::fromUnixSeconds(unix);
}

std::vector<CalendarOccurrence> read(const std::string& ics, double now, CalendarReadOptions options = {}) {
    if (options.localZone.empty())
        options.localZone = "Europe/London";
    return ParsedCalendar::parse(ics).occurrences(at(now - calendarevents::kWindowBefore),
                                                  at(now + calendarevents::kWindowAfter), options);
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
    std::vector<std::string> ids;
    for (const auto& e : events)
        ids.push_back(e.id);
    // Running first; the weekly's override replaces Tuesday's and the exception drops Wednesday's;
    // cancelled, all-day and ended events never show.
    EXPECT_EQ(ids, (std::vector<std::string>{"running@1773122400.0", "weekly@1773140400.0",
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
        if (c.events == 1)
            EXPECT_EQ(events[0].id, "good@1773144000.0");
    }
}

TEST(CalendarReader, AnEndlessSecondlyRuleIsBounded) {
    auto ics = fx::wrap(
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n");
    auto started = std::chrono::steady_clock::now();
    auto events = read(ics, fx::kNow);
    EXPECT_LE(events.size(), static_cast<std::size_t>(ParsedCalendar::kIterationCap));
    EXPECT_FALSE(events.empty());
    // Generous: only a walk from 2020 second by second would come near it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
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
