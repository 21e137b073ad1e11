#include "KivroCore/Calendar/CalendarSet.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Support/Files.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

namespace kivro {

namespace {

constexpr const char* kTooLarge = "larger than 16 MB";
constexpr const char* kUnreadable = "cannot be read";
constexpr const char* kNotACalendar = "not a calendar";
constexpr const char* kTooMuchWork = "its repeats are too much work";
constexpr const char* kNoTimeLeft = "too much work along with the other calendars";
constexpr const char* kTooManyEvents = "more than 25,000 events";
constexpr const char* kTooManyDates = "more than 20,000 excluded or added dates";
constexpr const char* kTooMuchMemory = "too large to keep in memory";
constexpr const char* kNoRoomLeft = "too large to keep along with the other calendars";

static_assert(CalendarSet::kMaxEventsPerCalendar == 25'000 && CalendarSet::kMaxDatesPerCalendar == 20'000,
              "the reasons name the limits");

std::size_t hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

} // namespace

std::size_t CalendarSet::heldMemory() const {
    std::size_t held = 0;
    for (const auto& [key, calendar] : m_parsed)
        if (!calendar.problem)
            held += calendar.memory;
    return held;
}

const CalendarSet::Parsed& CalendarSet::parsed(const Source& source, const std::string& key,
                                               std::size_t held) {
    if (auto it = m_parsed.find(key); it != m_parsed.end()) {
        Parsed& old = it->second;
        const bool unchanged = source.file
                                   ? old.size == source.size && old.modified == source.modified
                                   : old.size == source.text.size() && old.textHash == hashOf(source.text);
        if (unchanged) {
            if (old.problem && !old.crowded)
                return old;
            const bool fits = held + old.memory <= kMaxHeldMemory;
            if (fits != old.crowded)
                return old;
            if (!fits) {
                old.calendar = ParsedCalendar();
                old.problem = kNoRoomLeft;
                old.crowded = true;
                return old;
            }
            // Room again for a calendar crowded out before: read below.
        }
        // Its old parse goes before the new one takes its memory.
        m_parsed.erase(it);
    }
    Parsed fresh;
    fresh.size = source.file ? source.size : source.text.size();
    fresh.modified = source.modified;
    if (!source.file)
        fresh.textHash = hashOf(source.text);
    std::string bytes;
    if (fresh.size > ParsedCalendar::kMaxBytes) {
        fresh.problem = kTooLarge;
    } else if (source.file) {
        try {
            bytes = files::readRegularFile(*source.file, ParsedCalendar::kMaxBytes);
        } catch (const files::FileError&) {
            fresh.problem = kUnreadable;
        }
    }
    const std::string_view text = source.file ? std::string_view(bytes) : std::string_view(source.text);
    if (!fresh.problem) {
        const CalendarExtent extent = ParsedCalendar::measure(text);
        fresh.memory = extent.memory(text.size());
        if (extent.events > kMaxEventsPerCalendar)
            fresh.problem = kTooManyEvents;
        else if (extent.dates > kMaxDatesPerCalendar)
            fresh.problem = kTooManyDates;
        else if (fresh.memory > kMaxCalendarMemory)
            fresh.problem = kTooMuchMemory;
        else if (held + fresh.memory > kMaxHeldMemory) {
            fresh.problem = kNoRoomLeft;
            fresh.crowded = true;
        }
    }
    if (!fresh.problem) {
        ++m_parses;
        fresh.calendar = ParsedCalendar::parse(text);
        if (!fresh.calendar.readable())
            fresh.problem = kNotACalendar;
    }
    if (fresh.problem)
        fresh.calendar = ParsedCalendar();
    return m_parsed.insert_or_assign(key, std::move(fresh)).first->second;
}

CalendarSet::Coming CalendarSet::coming(const std::vector<Source>& sources, TimePoint now, TimePoint to,
                                        const CalendarReadOptions& options, const std::atomic<bool>* stop) {
    Coming out;
    using Clock = ExpansionBudget::Clock;
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    ExpansionBudget reload(calendarevents::kStepsPerReload,
                           Clock::now() + seconds(calendarevents::kSecondsPerReload), stop);
    std::vector<CalendarOccurrence> all;
    std::set<std::string> keys;
    std::size_t storeCalendars = 0;
    std::size_t held = 0;
    for (const Source& source : sources) {
        std::string key =
            source.file ? "file:" + source.file->string() : "store:" + std::to_string(storeCalendars++);
        const Parsed& calendar = parsed(source, key, held);
        keys.insert(std::move(key));
        if (calendar.problem) {
            out.skipped.push_back({source.name, *calendar.problem});
            continue;
        }
        held += calendar.memory;
        const std::uint64_t share = std::min(calendarevents::kStepsPerCalendar, reload.left());
        const auto ownDeadline = Clock::now() + seconds(calendarevents::kSecondsPerCalendar);
        ExpansionBudget budget(share, std::min(reload.deadline(), ownDeadline), stop);
        CalendarExpansion expansion =
            calendar.calendar.coming(now, to, options, budget, calendarevents::kMaxEvents);
        reload.take(share - budget.left());
        if (!expansion.complete) {
            // Cut short by what the calendars before it took, or by its own share.
            const bool crowdedOut = share < calendarevents::kStepsPerCalendar ||
                                    (reload.deadline() < ownDeadline && Clock::now() >= reload.deadline());
            out.skipped.push_back({source.name, crowdedOut ? kNoTimeLeft : kTooMuchWork});
            continue;
        }
        for (CalendarOccurrence& occurrence : expansion.occurrences) {
            if (source.color)
                occurrence.color = source.color;
            all.push_back(std::move(occurrence));
        }
    }
    std::erase_if(m_parsed, [&](const auto& entry) { return !keys.contains(entry.first); });
    out.occurrences = calendarevents::coming(std::move(all), now);
    return out;
}

} // namespace kivro
