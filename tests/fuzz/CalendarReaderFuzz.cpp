// Feeds arbitrary bytes to the iCalendar reader and expands them over the notch's window. Every
// occurrence must be well formed, overlap the window, and the expansion must stay bounded.
#include "FuzzCheck.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarReader.h"
#include "KivroCore/Calendar/MeetingLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    static const TimePoint now = dates::fromUnixSeconds(1773133200);
    static const TimePoint from = now - std::chrono::duration<double>(calendarevents::kWindowBefore);
    static const TimePoint to = now + std::chrono::duration<double>(calendarevents::kWindowAfter);

    ParsedCalendar calendar = ParsedCalendar::parse(fuzz::text(data, size));
    auto occurrences = calendar.occurrences(from, to, {{"me@example.com"}, "Europe/Berlin"});
    FUZZ_CHECK(occurrences.size() <= (calendar.eventCount() + 1) *
                                         static_cast<std::size_t>(ParsedCalendar::kIterationCap + 64) * 4);
    for (const auto& o : occurrences) {
        FUZZ_CHECK(!(o.end < o.start));
        FUZZ_CHECK(!(o.start > to));
        FUZZ_CHECK(o.id.find('@') != std::string::npos);
        FUZZ_CHECK(!o.title.empty());
        if (o.joinURL)
            FUZZ_CHECK(MeetingLink::isMeetingLink(*o.joinURL));
    }
    auto coming = calendarevents::coming(std::move(occurrences), now);
    FUZZ_CHECK(coming.size() <= calendarevents::kMaxEvents);
    return 0;
}
