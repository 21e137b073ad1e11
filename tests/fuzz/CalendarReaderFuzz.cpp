// Feeds arbitrary bytes to the iCalendar reader's measure and parser and takes the coming events
// from them. Every occurrence must be well formed, not ended, in the window and in order, and the
// expansion must stay within its budget.
#include "FuzzCheck.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarReader.h"
#include "KivroCore/Calendar/MeetingLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    static const TimePoint now = dates::fromUnixSeconds(1773133200);
    static const TimePoint to = now + std::chrono::duration<double>(calendarevents::kWindowAfter);

    // The measure taken before parsing counts every line at most once, values split from it
    // beside it.
    const CalendarExtent extent = ParsedCalendar::measure(fuzz::text(data, size));
    FUZZ_CHECK(extent.events <= extent.properties);
    FUZZ_CHECK(extent.dates <= extent.properties);
    FUZZ_CHECK(extent.properties <= size);
    FUZZ_CHECK(extent.memory(size) >= size);

    ParsedCalendar calendar = ParsedCalendar::parse(fuzz::text(data, size));
    ExpansionBudget budget(calendarevents::kStepsPerCalendar);
    CalendarExpansion expansion =
        calendar.coming(now, to, {{"me@example.com"}, "Europe/Berlin"}, budget, calendarevents::kMaxEvents);
    FUZZ_CHECK(expansion.occurrences.size() <= calendarevents::kMaxEvents);
    FUZZ_CHECK(expansion.complete == !budget.exhausted());
    for (std::size_t i = 0; i < expansion.occurrences.size(); ++i) {
        const CalendarOccurrence& o = expansion.occurrences[i];
        FUZZ_CHECK(!(o.end < o.start));
        FUZZ_CHECK(o.end > now);
        FUZZ_CHECK(!(o.start > to));
        FUZZ_CHECK(!o.allDay);
        FUZZ_CHECK(i == 0 || !(o.start < expansion.occurrences[i - 1].start));
        FUZZ_CHECK(o.id.find('@') != std::string::npos);
        FUZZ_CHECK(!o.title.empty());
        if (o.joinURL)
            FUZZ_CHECK(MeetingLink::isMeetingLink(*o.joinURL));
    }
    FUZZ_CHECK(calendarevents::coming(expansion.occurrences, now) == expansion.occurrences);
    return 0;
}
