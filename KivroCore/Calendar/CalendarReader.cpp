#include "KivroCore/Calendar/CalendarReader.h"

#include "KivroCore/Calendar/MeetingLink.h"
#include "KivroCore/Text/AsciiText.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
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

bool ParsedCalendar::readable() const {
    if (!m_data->root)
        return false;
    icalcomponent_kind kind = icalcomponent_isa(m_data->root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT)
        return true;
    return kind == ICAL_XROOT_COMPONENT &&
           icalcomponent_get_first_component(m_data->root.get(), ICAL_VCALENDAR_COMPONENT);
}

std::size_t ParsedCalendar::eventCount() const {
    return m_data->events.size();
}

namespace {

// An event component read into what an occurrence shows.
struct EventFacts {
    icaltimetype start;
    icaltimezone* zone = nullptr;
    double startUnix = 0;
    double duration = 0;
    bool allDay = false;
    bool cancelled = false;
    std::string uid;
};

} // namespace

std::vector<CalendarOccurrence> ParsedCalendar::occurrences(TimePoint from, TimePoint to,
                                                            const CalendarReadOptions& options) const {
    std::vector<CalendarOccurrence> out;
    const Data& d = *m_data;
    if (d.events.empty())
        return out;
    quietLibical();
    icaltimezone* local = options.localZone.empty() ? nullptr : d.zone(options.localZone);
    if (!local)
        local = icaltimezone_get_utc_timezone();
    const double fromUnix = dates::unixSeconds(from);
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

    auto overlaps = [&](double start, double duration) {
        return start <= toUnix && (start + duration > fromUnix || start >= fromUnix);
    };

    auto emit = [&](icalcomponent* e, const EventFacts& f, double start,
                    const std::optional<std::string>& color) {
        CalendarOccurrence o;
        std::string title = str(icalcomponent_get_summary(e));
        o.title = title.empty() ? "Untitled" : title;
        o.id =
            (f.uid.empty() ? (title.empty() ? std::string() : title) : f.uid) + "@" + shortestSeconds(start);
        o.start = dates::fromUnixSeconds(start);
        o.end = dates::fromUnixSeconds(start + f.duration);
        o.allDay = f.allDay;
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
        o.color = color;
        out.push_back(std::move(o));
    };

    // Overrides of single occurrences, by UID and the original start they replace.
    std::map<std::string, std::set<double>> overridden;
    for (const EventRef& ref : d.events) {
        icalproperty* rid = icalcomponent_get_first_property(ref.component, ICAL_RECURRENCEID_PROPERTY);
        if (!rid)
            continue;
        auto f = facts(ref.component);
        if (!f)
            continue;
        icaltimetype original = icalproperty_get_recurrenceid(rid);
        icaltimezone* zone = nullptr;
        if (icaltime_is_null_time(original) || !d.zoneOf(rid, f->zone, zone))
            continue;
        overridden[f->uid].insert(unixOf(original, zone, local));
        if (!f->cancelled && overlaps(f->startUnix, f->duration))
            emit(ref.component, *f, f->startUnix, ref.color);
    }

    for (const EventRef& ref : d.events) {
        icalcomponent* e = ref.component;
        if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
            continue;
        auto f = facts(e);
        if (!f || f->cancelled)
            continue;
        std::set<double> starts;
        bool recurs = false;
        bool broken = false;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            recurs = true;
            if (!icaltime_is_null_time(rule.until) && unixOf(rule.until, f->zone, local) < f->startUnix) {
                broken = true;
                break;
            }
            icaltimetype first = f->start;
            if (!icaltime_is_utc(first) && !first.is_date)
                first.zone = f->zone;
            icalrecur_iterator* it = icalrecur_iterator_new(rule, first);
            icalerror_clear_errno();
            if (!it)
                continue;
            // Jump near the window instead of walking from a start long ago; a counted rule must
            // be walked from its start to count right.
            double jumpTo = fromUnix - f->duration;
            if (rule.count == 0 && f->startUnix < jumpTo) {
                icaltimetype near =
                    icaltime_from_timet_with_zone(static_cast<time_t>(jumpTo), first.is_date, f->zone);
                icalrecur_iterator_set_start(it, near);
                icalerror_clear_errno();
            }
            for (int n = 0; n < kIterationCap; ++n) {
                icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                double at = unixOf(next, f->zone, local);
                if (at > toUnix)
                    break;
                if (at >= f->startUnix && overlaps(at, f->duration))
                    starts.insert(at);
            }
            icalrecur_iterator_free(it);
            icalerror_clear_errno();
        }
        if (broken)
            continue;
        if (overlaps(f->startUnix, f->duration))
            starts.insert(f->startUnix);
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
            recurs = true;
            icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            icaltimezone* zone = nullptr;
            if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || !d.zoneOf(p, f->zone, zone))
                continue;
            double at = unixOf(t, zone, local);
            if (overlaps(at, f->duration))
                starts.insert(at);
        }
        (void)recurs;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY)) {
            icaltimetype t = icalproperty_get_exdate(p);
            icaltimezone* zone = nullptr;
            if (icaltime_is_null_time(t) || !d.zoneOf(p, f->zone, zone))
                continue;
            if (t.is_date && !f->allDay) {
                // A date excludes every occurrence on that day of the event's zone.
                std::erase_if(starts, [&](double at) {
                    icaltimetype day = icaltime_from_timet_with_zone(static_cast<time_t>(at), 1, f->zone);
                    return day.year == t.year && day.month == t.month && day.day == t.day;
                });
            } else {
                starts.erase(unixOf(t, zone, local));
            }
        }
        const auto overrides = overridden.find(f->uid);
        for (double at : starts) {
            if (overrides != overridden.end() && overrides->second.contains(at))
                continue;
            emit(e, *f, at, ref.color);
        }
    }
    return out;
}

} // namespace kivro
