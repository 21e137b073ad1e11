#include "KivroCore/Calendar/CalendarReader.h"

#include "KivroCore/Calendar/MeetingLink.h"
#include "KivroCore/Calendar/RecurrenceRule.h"
#include "KivroCore/Text/AsciiText.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace kivro {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct ZoneFree {
    void operator()(icaltimezone* z) const { icaltimezone_free(z, 1); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;
using ZonePtr = std::unique_ptr<icaltimezone, ZoneFree>;

void quietLibical() {
    static std::once_flag once;
    // Malformed input is ours to skip, never a reason for the library to abort the process.
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

std::string str(const char* text) {
    return text ? std::string(text) : std::string();
}

// An event of a file with the things the expansion needs beside the component itself.
struct EventRef {
    icalcomponent* component;
    std::optional<std::string> color;
};

double unixOf(icaltimetype t, icaltimezone* zone, icaltimezone* local) {
    if (icaltime_is_utc(t))
        zone = icaltimezone_get_utc_timezone();
    else if (!zone || t.is_date)
        zone = t.is_date ? local : zone;
    if (!zone)
        zone = local;
    return static_cast<double>(icaltime_as_timet_with_zone(t, zone));
}

std::string removeMailto(std::string text) {
    for (;;) {
        std::string lower = text::asciiLowercased(text);
        std::size_t at = lower.find("mailto:");
        if (at == std::string::npos)
            return text;
        text.erase(at, 7);
    }
}

} // namespace

std::string shortestSeconds(double seconds) {
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0.0";
    std::string out(buffer, result.ptr);
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

struct ParsedCalendar::Data {
    ComponentPtr root;
    std::vector<EventRef> events;
    std::map<std::string, ZonePtr, std::less<>> zones;

    // The zone a TZID names: the file's own VTIMEZONE, else the system's zone of that name. Nothing
    // when neither knows it.
    icaltimezone* zone(std::string_view tzid) const {
        if (auto it = zones.find(tzid); it != zones.end())
            return it->second.get();
        std::string id(tzid);
        if (icaltimezone* z = icaltimezone_get_builtin_timezone(id.c_str()))
            return z;
        if (icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(id.c_str()))
            return z;
        // Prefixed ids ("/freeassociation.sourceforge.net/Europe/Berlin"): try each tail.
        for (std::size_t slash = id.find('/'); slash != std::string::npos; slash = id.find('/', slash + 1)) {
            std::string tail = id.substr(slash + 1);
            if (tail.empty())
                break;
            if (icaltimezone* z = icaltimezone_get_builtin_timezone(tail.c_str()))
                return z;
        }
        return nullptr;
    }

    // The zone of a date-time property; `fallback` without TZID. False for an unknown TZID.
    bool zoneOf(icalproperty* property, icaltimezone* fallback, icaltimezone*& out) const {
        icalparameter* param = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* tzid = param ? icalparameter_get_tzid(param) : nullptr;
        if (!tzid || !*tzid) {
            out = fallback;
            return true;
        }
        out = zone(tzid);
        return out != nullptr;
    }

    void addCalendar(icalcomponent* calendar) {
        for (icalcomponent* tz = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); tz;
             tz = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* idProperty = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY);
            std::string tzid = idProperty ? str(icalproperty_get_tzid(idProperty)) : std::string();
            if (tzid.empty() || zones.contains(tzid))
                continue;
            ZonePtr zone(icaltimezone_new());
            if (zone && icaltimezone_set_component(zone.get(), icalcomponent_new_clone(tz)))
                zones.emplace(tzid, std::move(zone));
        }
        std::optional<std::string> color;
        if (icalproperty* c = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY)) {
            if (std::string value = str(icalproperty_get_color(c)); !value.empty())
                color = value;
        }
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            events.push_back({e, color});
    }
};

ParsedCalendar::ParsedCalendar() : m_data(std::make_unique<Data>()) {}
ParsedCalendar::~ParsedCalendar() = default;
ParsedCalendar::ParsedCalendar(ParsedCalendar&&) noexcept = default;
ParsedCalendar& ParsedCalendar::operator=(ParsedCalendar&&) noexcept = default;

ParsedCalendar ParsedCalendar::parse(std::string_view text) {
    ParsedCalendar parsed;
    if (text.empty() || text.size() > kMaxBytes)
        return parsed;
    quietLibical();
    std::string owned(text); // NUL-terminated; a NUL inside ends the text for the parser
    Data& d = *parsed.m_data;
    d.root.reset(icalparser_parse_string(owned.c_str()));
    icalerror_clear_errno();
    if (!d.root)
        return parsed;
    icalcomponent* root = d.root.get();
    switch (icalcomponent_isa(root)) {
    case ICAL_VCALENDAR_COMPONENT:
        d.addCalendar(root);
        break;
    case ICAL_VEVENT_COMPONENT:
        d.events.push_back({root, std::nullopt});
        break;
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            d.addCalendar(c);
        break;
    default:
        break;
    }
    return parsed;
}

namespace {

bool sameLetters(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() && std::ranges::equal(a, lower, [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
           });
}

// The properties whose comma-separated values the parser makes properties of their own.
bool splitsValues(std::string_view name) {
    for (std::string_view split : {"exdate", "rdate", "categories", "resources", "freebusy"})
        if (sameLetters(name, split))
            return true;
    return false;
}

} // namespace

CalendarExtent ParsedCalendar::measure(std::string_view text) {
    CalendarExtent extent;
    // The logical line being read: whether its values are split, whether they are dates, whether
    // its value has begun (past the colon that ends the name and parameters), inside quotes.
    bool split = false;
    bool dates = false;
    bool inValue = false;
    bool quoted = false;
    const auto value = [&](char c) {
        if (!inValue) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted)
                inValue = true;
        } else if (c == ',' && split) {
            ++extent.properties;
            if (dates)
                ++extent.dates;
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        at = end + 1;
        if (line.starts_with(' ') || line.starts_with('\t')) {
            // A folded line goes on with the one before.
            for (char c : line.substr(1))
                value(c);
            continue;
        }
        if (line.empty())
            continue;
        ++extent.properties;
        const std::string_view name = line.substr(0, line.find_first_of(";:"));
        split = splitsValues(name);
        dates = sameLetters(name, "exdate") || sameLetters(name, "rdate");
        inValue = false;
        quoted = false;
        if (dates)
            ++extent.dates;
        if (sameLetters(line, "begin:vevent"))
            ++extent.events;
        for (char c : line.substr(name.size()))
            value(c);
    }
    return extent;
}

bool ParsedCalendar::readable() const {
    if (!m_data->root)
        return false;
    icalcomponent_kind kind = icalcomponent_isa(m_data->root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT)
        return true;
    return kind == ICAL_XROOT_COMPONENT &&
           icalcomponent_get_first_component(m_data->root.get(), ICAL_VCALENDAR_COMPONENT);
}

namespace {

// An event component read into what its occurrences share.
struct EventFacts {
    icaltimetype start;
    icaltimezone* zone = nullptr;
    double startUnix = 0;
    double duration = 0;
    bool allDay = false;
    bool cancelled = false;
    std::string uid;
};

// Looking at a day costs far less than a question to the recurrence library, and setting the
// library up for a rule far more.
constexpr std::uint64_t kDaysPerStep = 32;
constexpr std::uint64_t kLibraryStartSteps = 8;
// Occurrences the recurrence library steps through unseen in one step's time.
constexpr std::uint64_t kSkippedPerStep = 8;

std::int64_t dayOf(icaltimetype t) {
    return civil::dayNumber(t.year, t.month, t.day);
}

// The clock time of `zone` at a moment, labelled with that zone. The library's own conversion
// (libical 3.0) labels it UTC, so whatever converts it again, as a recurrence iterator does with its
// start, moves it by the zone's offset.
icaltimetype clockTime(double unix, icaltimezone* zone, bool isDate = false) {
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(unix)), isDate, zone);
    t.zone = isDate ? nullptr : zone;
    return t;
}

std::int64_t localDay(double unix, icaltimezone* zone) {
    return dayOf(clockTime(unix, zone));
}

double startOfLocalDay(std::int64_t day, icaltimezone* zone) {
    const civil::Date date = civil::date(day);
    icaltimetype t{};
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    return static_cast<double>(icaltime_as_timet_with_zone(t, zone));
}

// What the walks of one event's rules share.
struct Span {
    const EventFacts* facts;
    // An occurrence starting no later than this has ended by now.
    double jumpTo;
    double toUnix;
    icaltimezone* local;
    ExpansionBudget* budget;
};

// The starts one recurrence rule gives, ascending, in seconds since 1970.
class RuleWalk {
public:
    virtual ~RuleWalk() = default;
    // Nothing once past the span's end or the rule's, or once the budget is spent.
    virtual std::optional<double> next() = 0;
};

// A rule repeating more often than daily, stepped here: its candidates are an arithmetic series
// from the start, and where a day or an hour cannot hold one the walk jumps over all of it.
class SubDailyWalk final : public RuleWalk {
public:
    SubDailyWalk(const Span& span, RecurrenceRule rule, int count, std::optional<double> until)
        : m_span(span), m_rule(std::move(rule)), m_count(count), m_until(until),
          m_firstDay(dayOf(span.facts->start)), m_step(static_cast<double>(m_rule.step())) {
        m_filtered = !(m_rule.byMonth.empty() && m_rule.byMonthDay.empty() && m_rule.byYearDay.empty() &&
                       m_rule.byDay.empty() && m_rule.byHour.empty() && m_rule.byMinute.empty() &&
                       m_rule.bySecond.empty());
        m_done = !m_rule.setPosKeepsSingles();
        // Only a counted rule that skips candidates must count them from its start.
        if (!(m_count > 0 && m_filtered))
            m_index = std::max<std::int64_t>(0, indexAtOrAfter(span.jumpTo));
    }

    std::optional<double> next() override {
        icaltimezone* zone = m_span.facts->zone;
        while (!m_done && m_span.budget->take()) {
            if (m_count > 0 && !m_filtered && m_index >= m_count)
                break;
            const double at = m_span.facts->startUnix + static_cast<double>(m_index) * m_step;
            if (at > m_span.toUnix || (m_until && at > *m_until))
                break;
            if (!m_filtered) {
                ++m_index;
                return at;
            }
            const icaltimetype t = clockTime(at, zone);
            if (!m_rule.mayFallOn(dayOf(t), m_firstDay)) {
                skipTo(startOfLocalDay(dayOf(t) + 1, zone));
            } else if (!m_rule.hourAllowed(t.hour)) {
                skipTo(at + (60 - t.minute) * 60 - t.second);
            } else if (!m_rule.minuteAllowed(t.minute)) {
                skipTo(at + 60 - t.second);
            } else {
                ++m_index;
                if (!m_rule.secondAllowed(t.second))
                    continue;
                if (m_count > 0 && ++m_hits > m_count)
                    break;
                return at;
            }
        }
        m_done = true;
        return std::nullopt;
    }

private:
    std::int64_t indexAtOrAfter(double unix) const {
        return static_cast<std::int64_t>(std::ceil((unix - m_span.facts->startUnix) / m_step));
    }
    void skipTo(double unix) { m_index = std::max(m_index + 1, indexAtOrAfter(unix)); }

    Span m_span;
    RecurrenceRule m_rule;
    int m_count;
    std::optional<double> m_until;
    std::int64_t m_firstDay;
    double m_step;
    bool m_filtered = false;
    bool m_done = false;
    std::int64_t m_index = 0;
    int m_hits = 0;
};

struct IteratorFree {
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

// A daily or coarser rule, walked by the recurrence library, which is asked for the next start
// only while a day that the rule's day parts allow is left in the span: its own search for a day
// that never comes (30 February, the fifth Monday that is the first) runs to the year 2582.
class LibraryWalk final : public RuleWalk {
public:
    LibraryWalk(const Span& span, const icalrecurrencetype& rule, RecurrenceRule days)
        : m_span(span), m_days(std::move(days)), m_firstDay(dayOf(span.facts->start)) {
        const EventFacts& f = *span.facts;
        // A counted rule must be walked from its start to count right.
        const bool counted = rule.count > 0;
        const bool jump = !counted && f.startUnix < span.jumpTo;
        m_lastDay = localDay(span.toUnix, f.zone);
        const std::int64_t startDay = jump ? localDay(span.jumpTo, f.zone) : m_firstDay;
        m_scanned = startDay - 1;
        // The library's first answer walks from the start of the period that holds the start, in
        // one call that cannot be cut short: it is paid for before it is asked (a yearly rule
        // with every hour, minute and second would walk for many seconds).
        std::uint64_t looked = 0;
        const std::uint64_t unseen = m_days.occurrencesBefore(startDay, m_firstDay, looked);
        const std::uint64_t startSteps =
            kLibraryStartSteps + unseen / kSkippedPerStep + looked / kDaysPerStep;
        if (!dayRemains(m_scanned + 1) || !span.budget->take(startSteps)) {
            m_done = true;
            return;
        }
        icaltimetype first = f.start;
        if (!icaltime_is_utc(first) && !first.is_date)
            first.zone = f.zone;
        m_iterator.reset(icalrecur_iterator_new(rule, first));
        icalerror_clear_errno();
        if (!m_iterator) {
            m_done = true;
            return;
        }
        if (jump) {
            icalrecur_iterator_set_start(m_iterator.get(), clockTime(span.jumpTo, f.zone, first.is_date));
            icalerror_clear_errno();
        }
    }

    std::optional<double> next() override {
        while (!m_done) {
            // A day with all its times given needs another allowed day after it.
            const bool dayFull = m_day && m_onDay >= m_days.timesPerDay();
            if (m_day && !dayRemains(*m_day + (dayFull ? 1 : 0)))
                break;
            if (!m_span.budget->take())
                break;
            const icaltimetype t = icalrecur_iterator_next(m_iterator.get());
            icalerror_clear_errno();
            if (icaltime_is_null_time(t))
                break;
            const double at = unixOf(t, m_span.facts->zone, m_span.local);
            if (at > m_span.toUnix)
                break;
            const std::int64_t day = dayOf(t);
            m_onDay = m_day == day ? m_onDay + 1 : 1;
            m_day = day;
            return at;
        }
        m_done = true;
        return std::nullopt;
    }

private:
    bool dayRemains(std::int64_t from) {
        if (m_allowed && *m_allowed >= from)
            return true;
        m_allowed = m_days.nextDay(std::max(from, m_scanned + 1), m_lastDay, m_firstDay, m_looked);
        m_scanned = m_allowed.value_or(m_lastDay);
        const std::uint64_t steps = m_looked / kDaysPerStep;
        m_looked %= kDaysPerStep;
        return m_span.budget->take(steps) && m_allowed;
    }

    Span m_span;
    RecurrenceRule m_days;
    std::int64_t m_firstDay;
    std::int64_t m_lastDay = 0;
    // Days up to this one were looked at; m_allowed is the last one found allowed.
    std::int64_t m_scanned = 0;
    std::optional<std::int64_t> m_allowed;
    // Days looked at and not yet paid for.
    std::uint64_t m_looked = 0;
    std::optional<std::int64_t> m_day;
    std::int64_t m_onDay = 0;
    std::unique_ptr<icalrecur_iterator, IteratorFree> m_iterator;
    bool m_done = false;
};

std::unique_ptr<RuleWalk> walkOf(const Span& span, const icalrecurrencetype& rule,
                                 std::optional<double> until) {
    auto days = RecurrenceRule::of(rule);
    if (!days)
        return nullptr;
    if (days->subDaily())
        return std::make_unique<SubDailyWalk>(span, std::move(*days), rule.count, until);
    return std::make_unique<LibraryWalk>(span, rule, std::move(*days));
}

// One event's starts, ascending: its own, its extra dates and its rules' merged, without the
// excluded ones and the ones a changed single occurrence replaces.
class EventWalk final {
public:
    struct Exclusions {
        std::set<double> starts;
        // Days in the event's zone of which every start is excluded.
        std::set<std::int64_t> days;
        const std::set<double>* replaced = nullptr;
    };

    EventWalk(const EventFacts& facts, std::vector<std::unique_ptr<RuleWalk>> rules,
              std::vector<double> dates, Exclusions exclusions)
        : m_facts(facts), m_rules(std::move(rules)), m_heads(m_rules.size()), m_dates(std::move(dates)),
          m_exclusions(std::move(exclusions)) {
        std::ranges::sort(m_dates);
    }

    // The next start no later than `bound`; nothing when none is left up to it.
    std::optional<double> next(double bound) {
        for (;;) {
            std::optional<double> least;
            for (std::size_t i = 0; i < m_rules.size(); ++i) {
                Head& head = m_heads[i];
                while (!head.pulled) {
                    head.value = m_rules[i]->next();
                    // A rule's starts before the event's own are not occurrences.
                    head.pulled = !head.value || *head.value >= m_facts.startUnix;
                }
                if (head.value && (!least || *head.value < *least))
                    least = head.value;
            }
            if (m_dateAt < m_dates.size() && (!least || m_dates[m_dateAt] < *least))
                least = m_dates[m_dateAt];
            if (!least || *least > bound)
                return std::nullopt;
            for (Head& head : m_heads)
                head.pulled = head.pulled && head.value != least;
            while (m_dateAt < m_dates.size() && m_dates[m_dateAt] == *least)
                ++m_dateAt;
            if (!excluded(*least))
                return least;
        }
    }

private:
    struct Head {
        std::optional<double> value;
        bool pulled = false;
    };

    bool excluded(double at) const {
        if (m_exclusions.starts.contains(at) ||
            (m_exclusions.replaced && m_exclusions.replaced->contains(at)))
            return true;
        return !m_exclusions.days.empty() && m_exclusions.days.contains(localDay(at, m_facts.zone));
    }

    const EventFacts& m_facts;
    std::vector<std::unique_ptr<RuleWalk>> m_rules;
    std::vector<Head> m_heads;
    std::vector<double> m_dates;
    std::size_t m_dateAt = 0;
    Exclusions m_exclusions;
};

} // namespace

CalendarExpansion ParsedCalendar::coming(TimePoint now, TimePoint to, const CalendarReadOptions& options,
                                         ExpansionBudget& budget, std::size_t limit) const {
    CalendarExpansion result;
    const Data& d = *m_data;
    if (d.events.empty() || limit == 0)
        return result;
    quietLibical();
    icaltimezone* local = options.localZone.empty() ? nullptr : d.zone(options.localZone);
    if (!local)
        local = icaltimezone_get_utc_timezone();
    const double nowUnix = dates::unixSeconds(now);
    const double toUnix = dates::unixSeconds(to);
    std::set<std::string> own;
    for (const std::string& address : options.ownAddresses)
        own.insert(text::asciiLowercased(removeMailto(address)));

    auto facts = [&](icalcomponent* e) -> std::optional<EventFacts> {
        EventFacts f;
        icalproperty* startProperty = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        if (!startProperty)
            return std::nullopt;
        f.start = icalproperty_get_dtstart(startProperty);
        if (icaltime_is_null_time(f.start) || !icaltime_is_valid_time(f.start))
            return std::nullopt;
        if (!d.zoneOf(startProperty, nullptr, f.zone))
            return std::nullopt;
        f.allDay = f.start.is_date;
        if (f.allDay || !f.zone)
            f.zone = icaltime_is_utc(f.start) ? icaltimezone_get_utc_timezone() : local;
        if (icaltime_is_utc(f.start))
            f.zone = icaltimezone_get_utc_timezone();
        f.startUnix = unixOf(f.start, f.zone, local);
        if (icalproperty* endProperty = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY)) {
            icaltimetype end = icalproperty_get_dtend(endProperty);
            icaltimezone* endZone = nullptr;
            if (!icaltime_is_null_time(end) && icaltime_is_valid_time(end) &&
                d.zoneOf(endProperty, f.zone, endZone))
                f.duration = std::max(0.0, unixOf(end, endZone, local) - f.startUnix);
        } else if (icalproperty* durationProperty =
                       icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY)) {
            icaldurationtype duration = icalproperty_get_duration(durationProperty);
            if (!icaldurationtype_is_bad_duration(duration))
                f.duration = std::max(0, icaldurationtype_as_int(duration));
        } else if (f.allDay) {
            f.duration = 86400;
        }
        f.cancelled = icalcomponent_get_status(e) == ICAL_STATUS_CANCELLED;
        if (icalproperty* uid = icalcomponent_get_first_property(e, ICAL_UID_PROPERTY))
            f.uid = str(icalproperty_get_uid(uid));
        return f;
    };

    // The best occurrences so far, by start and then by the order of their events.
    struct Pick {
        double start;
        std::size_t order;
        const EventRef* ref;
        EventFacts facts;
    };
    std::vector<Pick> picks;
    auto bound = [&] { return picks.size() < limit ? toUnix : picks.back().start; };
    auto offer = [&](double start, std::size_t order, const EventRef& ref, const EventFacts& f) {
        if (!(start + f.duration > nowUnix) || start > bound())
            return;
        auto key = [](const Pick& p) { return std::pair(p.start, p.order); };
        picks.insert(std::ranges::upper_bound(picks, std::pair(start, order), {}, key),
                     Pick{start, order, &ref, f});
        if (picks.size() > limit)
            picks.pop_back();
    };

    // Changed single occurrences stand on their own and replace the start they name.
    std::size_t order = 0;
    std::map<std::string, std::set<double>> replaced;
    for (const EventRef& ref : d.events) {
        icalproperty* rid = icalcomponent_get_first_property(ref.component, ICAL_RECURRENCEID_PROPERTY);
        if (!rid)
            continue;
        if (!budget.take())
            break;
        auto f = facts(ref.component);
        if (!f)
            continue;
        icaltimetype original = icalproperty_get_recurrenceid(rid);
        icaltimezone* zone = nullptr;
        if (icaltime_is_null_time(original) || !d.zoneOf(rid, f->zone, zone))
            continue;
        replaced[f->uid].insert(unixOf(original, zone, local));
        if (!f->cancelled && !f->allDay)
            offer(f->startUnix, order, ref, *f);
        ++order;
    }

    for (const EventRef& ref : d.events) {
        icalcomponent* e = ref.component;
        if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
            continue;
        if (!budget.take())
            break;
        const std::size_t eventOrder = order++;
        auto f = facts(e);
        if (!f || f->cancelled || f->allDay)
            continue;
        const Span span{&*f, nowUnix - f->duration, toUnix, local, &budget};
        std::vector<std::unique_ptr<RuleWalk>> rules;
        bool broken = false;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY); p && !broken;
             p = icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY)) {
            budget.take();
            icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            std::optional<double> until;
            if (!icaltime_is_null_time(rule.until)) {
                until = unixOf(rule.until, f->zone, local);
                broken = *until < f->startUnix;
            }
            if (auto walk = walkOf(span, rule, until); walk && !broken)
                rules.push_back(std::move(walk));
        }
        if (broken)
            continue;
        std::vector<double> dates{f->startUnix};
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); p && budget.take();
             p = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
            icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            icaltimezone* zone = nullptr;
            if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t) && d.zoneOf(p, f->zone, zone))
                dates.push_back(unixOf(t, zone, local));
        }
        EventWalk::Exclusions exclusions;
        if (auto it = replaced.find(f->uid); it != replaced.end())
            exclusions.replaced = &it->second;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p && budget.take();
             p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY)) {
            icaltimetype t = icalproperty_get_exdate(p);
            icaltimezone* zone = nullptr;
            if (icaltime_is_null_time(t) || !d.zoneOf(p, f->zone, zone))
                continue;
            // A date excludes every start on that day of the event's zone.
            if (t.is_date)
                exclusions.days.insert(dayOf(t));
            else
                exclusions.starts.insert(unixOf(t, zone, local));
        }
        EventWalk walk(*f, std::move(rules), std::move(dates), std::move(exclusions));
        while (auto at = walk.next(bound()))
            offer(*at, eventOrder, ref, *f);
    }
    result.complete = !budget.exhausted();

    for (const Pick& pick : picks) {
        icalcomponent* e = pick.ref->component;
        const EventFacts& f = pick.facts;
        CalendarOccurrence o;
        std::string title = str(icalcomponent_get_summary(e));
        o.title = title.empty() ? "Untitled" : title;
        o.id = (f.uid.empty() ? title : f.uid) + "@" + shortestSeconds(pick.start);
        o.start = dates::fromUnixSeconds(pick.start);
        o.end = dates::fromUnixSeconds(pick.start + f.duration);
        std::string url;
        if (icalproperty* p = icalcomponent_get_first_property(e, ICAL_URL_PROPERTY))
            url = str(icalproperty_get_url(p));
        o.joinURL = MeetingLink::joinURL(url, str(icalcomponent_get_location(e)),
                                         str(icalcomponent_get_description(e)));
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_ATTENDEE_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_ATTENDEE_PROPERTY)) {
            std::string address = removeMailto(str(icalproperty_get_attendee(p)));
            if (own.contains(text::asciiLowercased(address)))
                continue;
            icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER);
            std::string name = cn ? str(icalparameter_get_cn(cn)) : std::string();
            std::string shown = name.empty() ? address : name;
            if (!shown.empty())
                o.attendees.push_back(std::move(shown));
        }
        o.color = pick.ref->color;
        result.occurrences.push_back(std::move(o));
    }
    return result;
}

} // namespace kivro
