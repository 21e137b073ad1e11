#include "KivroCore/Calendar/CalendarSet.h"

#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Support/Files.h"

#include <algorithm>
#include <set>

namespace kivro {

namespace {

constexpr const char* kTooLarge = "larger than 16 MB";
constexpr const char* kUnreadable = "cannot be read";
constexpr const char* kNotACalendar = "not a calendar";
constexpr const char* kTooMuchWork = "its repeats are too much work";
constexpr const char* kNoTimeLeft = "too much work along with the other calendars";

} // namespace

const CalendarSet::Parsed& CalendarSet::parsed(const Source& source, const std::string& key) {
    if (auto it = m_parsed.find(key); it != m_parsed.end()) {
        const Parsed& old = it->second;
        if (source.file ? old.size == source.size && old.modified == source.modified
                        : old.text == source.text)
            return old;
    }
    Parsed fresh;
    fresh.size = source.size;
    fresh.modified = source.modified;
    std::string bytes;
    if (!source.file)
        fresh.text = source.text;
    if (source.file ? source.size > ParsedCalendar::kMaxBytes
                    : source.text.size() > ParsedCalendar::kMaxBytes) {
        fresh.problem = kTooLarge;
    } else if (source.file) {
        try {
            bytes = files::readRegularFile(*source.file, ParsedCalendar::kMaxBytes);
        } catch (const files::FileError&) {
            fresh.problem = kUnreadable;
        }
    }
    if (!fresh.problem) {
        ++m_parses;
        fresh.calendar = ParsedCalendar::parse(source.file ? bytes : fresh.text);
        if (!fresh.calendar.readable())
            fresh.problem = kNotACalendar;
    }
    return m_parsed.insert_or_assign(key, std::move(fresh)).first->second;
}

CalendarSet::Coming CalendarSet::coming(const std::vector<Source>& sources, TimePoint now, TimePoint to,
                                        const CalendarReadOptions& options) {
    Coming out;
    ExpansionBudget reload(calendarevents::kStepsPerReload);
    std::vector<CalendarOccurrence> all;
    std::set<std::string> keys;
    std::size_t storeCalendars = 0;
    for (const Source& source : sources) {
        std::string key =
            source.file ? "file:" + source.file->string() : "store:" + std::to_string(storeCalendars++);
        const Parsed& calendar = parsed(source, key);
        keys.insert(std::move(key));
        if (calendar.problem) {
            out.skipped.push_back({source.name, *calendar.problem});
            continue;
        }
        const std::uint64_t share = std::min(calendarevents::kStepsPerCalendar, reload.left());
        ExpansionBudget budget(share);
        CalendarExpansion expansion =
            calendar.calendar.coming(now, to, options, budget, calendarevents::kMaxEvents);
        reload.take(share - budget.left());
        if (!expansion.complete) {
            out.skipped.push_back(
                {source.name, share < calendarevents::kStepsPerCalendar ? kNoTimeLeft : kTooMuchWork});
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
