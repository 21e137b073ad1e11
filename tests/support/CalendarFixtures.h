#pragma once

// Calendar files shared by the reader's tests, the folder tests and the desktop calendar store's
// tests. Seen at kNow (Tuesday 2026-03-10 09:00 UTC) unless a fixture says otherwise.
#include <ostream>
#include <string>
#include <vector>

namespace kivro::test::calendar {

inline constexpr double kNow = 1773133200;       // 2026-03-10T09:00:00Z
inline constexpr double kBerlinNow = 1774728000; // 2026-03-28T20:00:00Z, the eve of the clock change

inline std::string wrap(const std::string& events, const std::string& head = {}) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kivro tests//EN\r\n" + head + events +
           "END:VCALENDAR\r\n";
}

struct Fixture {
    std::string name;
    std::string ics;
};

// Weekly on Tuesday and Wednesday at 10:00 UTC since January: Wednesday's excluded, Tuesday's
// moved to 11:00 and renamed.
inline const std::string kWeekly = wrap(
    "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Standup\r\nDTSTART:20260106T100000Z\r\nDTEND:20260106T101500Z\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=TU,WE\r\nEXDATE:20260311T100000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Standup (moved)\r\nRECURRENCE-ID:20260310T100000Z\r\n"
    "DTSTART:20260310T110000Z\r\nDTEND:20260310T111500Z\r\nEND:VEVENT\r\n");

inline const std::string kCancelled = wrap("BEGIN:VEVENT\r\nUID:cancelled\r\nSUMMARY:Called off\r\n"
                                           "DTSTART:20260310T120000Z\r\nDTEND:20260310T130000Z\r\n"
                                           "STATUS:CANCELLED\r\nEND:VEVENT\r\n");

inline const std::string kAllDay =
    wrap("BEGIN:VEVENT\r\nUID:allday\r\nSUMMARY:Holiday\r\n"
         "DTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:20260311\r\nEND:VEVENT\r\n");

inline const std::string kEnded =
    wrap("BEGIN:VEVENT\r\nUID:ended\r\nSUMMARY:Breakfast\r\n"
         "DTSTART:20260310T080000Z\r\nDTEND:20260310T085900Z\r\nEND:VEVENT\r\n");

// Started three hours ago, ends in 30 minutes; a non-meeting URL, a Zoom link in the notes, a
// nameless attendee, a named one, and the user.
inline const std::string kRunning =
    wrap("BEGIN:VEVENT\r\nUID:running\r\nSUMMARY:Workshop\r\nDTSTART:20260310T060000Z\r\nDTEND:"
         "20260310T093000Z\r\n"
         "URL:https://example.com/agenda\r\nDESCRIPTION:Join at https://acme.zoom.us/j/123?pwd=x.\r\n"
         "ATTENDEE:mailto:sam@example.com\r\nATTENDEE;CN=Ada Lovelace:mailto:ada@example.com\r\n"
         "ATTENDEE;CN=Me:MAILTO:Me@Example.com\r\nEND:VEVENT\r\n",
         "COLOR:teal\r\n");

// A Google Meet link in the location and a Teams link in the notes.
inline const std::string kLinks = wrap(
    "BEGIN:VEVENT\r\nUID:links\r\nSUMMARY:Review\r\nDTSTART:20260310T140000Z\r\nDTEND:20260310T150000Z\r\n"
    "LOCATION:https://meet.google.com/abc-defg-hij\r\n"
    "DESCRIPTION:or https://teams.microsoft.com/l/meetup-join/1\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:evil\r\nSUMMARY:Phish\r\nDTSTART:20260310T160000Z\r\nDTEND:20260310T170000Z\r\n"
    "URL:https://evilzoom.us/j/1\r\nDESCRIPTION:http://zoom.us/j/2 and "
    "https://Zoom.US/j/3\r\nEND:VEVENT\r\n");

// The set seen at kNow, in the order the notch lists them.
inline const std::vector<Fixture> kSet = {
    {"weekly.ics", kWeekly}, {"cancelled.ics", kCancelled}, {"allday.ics", kAllDay},
    {"ended.ics", kEnded},   {"running.ics", kRunning},     {"links.ics", kLinks},
};

// Daily at 10:00 in Berlin, its zone defined in the file; seen at kBerlinNow the Sunday
// occurrence is an hour earlier in UTC than Saturday's.
inline const std::string kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
inline const std::string kBerlinEvent =
    "BEGIN:VEVENT\r\nUID:berlin\r\nSUMMARY:Coffee\r\nDTSTART;TZID=Europe/Berlin:20260301T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20260301T103000\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
inline const std::string kBerlin = wrap(kBerlinEvent, kBerlinZone);
// The same without its VTIMEZONE: the system's zone of that name.
inline const std::string kBerlinSystemZone = wrap(kBerlinEvent);

// "Weekly sync", Tuesdays 10:00 to 10:30 since 7 January 2025 on the clock of `zone`, the system's
// zone of that name; floating when `zone` is empty.
inline std::string weeklySyncEvent(const std::string& zone) {
    const std::string tzid = zone.empty() ? "" : ";TZID=" + zone;
    return "BEGIN:VEVENT\r\nUID:sync\r\nSUMMARY:Weekly sync\r\nDTSTART" + tzid + ":20250107T100000\r\nDTEND" +
           tzid + ":20250107T103000\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
}
inline std::string weeklySync(const std::string& zone) {
    return wrap(weeklySyncEvent(zone));
}

// All day on the same Tuesdays.
inline const std::string kWeeklyAllDayEvent = "BEGIN:VEVENT\r\nUID:office\r\nSUMMARY:Office day\r\n"
                                              "DTSTART;VALUE=DATE:20250107\r\nDTEND;VALUE=DATE:20250108\r\n"
                                              "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";

// Where and on which Tuesday the user meets weeklySync(): east and west of UTC, in summer and winter,
// in the week after a clock change, with the meeting on another zone's clock or floating.
struct ZoneSeason {
    // Also the name of a test.
    std::string name;
    std::string userZone;
    // Empty: floating, on the user's clock.
    std::string meetingZone;
    int year = 2026;
    int month = 1;
    int day = 13;
};

inline void PrintTo(const ZoneSeason& season, std::ostream* out) {
    *out << season.name;
}

inline const std::vector<ZoneSeason> kZoneSeasons = {
    {"UTC", "UTC", "UTC", 2026, 1, 13},
    {"BerlinWinter", "Europe/Berlin", "Europe/Berlin", 2026, 1, 13},
    {"BerlinSummer", "Europe/Berlin", "Europe/Berlin", 2026, 7, 14},
    {"BerlinAfterClocksGoForward", "Europe/Berlin", "Europe/Berlin", 2026, 3, 31},
    {"Kolkata", "Asia/Kolkata", "Asia/Kolkata", 2026, 1, 13},
    {"Tokyo", "Asia/Tokyo", "Asia/Tokyo", 2026, 7, 14},
    {"AucklandSummer", "Pacific/Auckland", "Pacific/Auckland", 2026, 1, 13},
    {"AucklandAfterClocksGoBack", "Pacific/Auckland", "Pacific/Auckland", 2026, 4, 7},
    {"NewYorkWinter", "America/New_York", "America/New_York", 2026, 1, 13},
    {"NewYorkAfterClocksGoForward", "America/New_York", "America/New_York", 2026, 3, 10},
    {"LosAngelesSummer", "America/Los_Angeles", "America/Los_Angeles", 2026, 7, 14},
    {"TokyoFloating", "Asia/Tokyo", "", 2026, 1, 13},
    {"NewYorkMeetingSeenFromLondon", "Europe/London", "America/New_York", 2026, 1, 13},
    {"TokyoMeetingSeenFromLosAngeles", "America/Los_Angeles", "Asia/Tokyo", 2026, 7, 14},
};

// When the user looks, in seconds from the meeting's start: 20 and 5 minutes before, during, at its end.
inline constexpr double kBeforeStart = -1200, kJustBefore = -300, kDuring = 600, kAtEnd = 1800;
inline constexpr double kMoments[] = {kBeforeStart, kJustBefore, kDuring, kAtEnd};

} // namespace kivro::test::calendar
