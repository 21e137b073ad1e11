#include "KivroCore/MCP/MCPFormat.h"

#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Support/DueDate.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace kivro::MCPFormat {

namespace {

using Json = nlohmann::json;
constexpr std::string_view dot = " \u00B7 ";

std::string countNoun(std::size_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (!out.empty())
            out += separator;
        out += piece;
    }
    return out;
}

std::string clock(TimePoint t, const Calendar& calendar) {
    return calendar.format(t, "h:mm a");
}

// Calendar days from the day of `from` to the day of `to`; nothing when either cannot be placed.
// (Counted on the wall-clock dates: no calendar arithmetic, which would load ICU's calendar data.)
std::optional<int> daysFrom(TimePoint from, TimePoint to, const Calendar& calendar) {
    auto day = [&](TimePoint t) -> std::optional<std::chrono::sys_days> {
        const Calendar::Components c = calendar.components(t);
        if (c.month == 0)
            return std::nullopt;
        return std::chrono::sys_days(std::chrono::year(c.year) / std::chrono::month(unsigned(c.month)) /
                                     std::chrono::day(unsigned(c.day)));
    };
    const auto a = day(from), b = day(to);
    if (!a || !b)
        return std::nullopt;
    return static_cast<int>((*b - *a).count());
}

std::string capitalizedWords(std::string_view text) {
    icu::UnicodeString u = text::toUnicode(text);
    u.toTitle(nullptr, icu::Locale::getRoot());
    return text::toUtf8(u);
}

std::string underscoresAsSpaces(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string speaker(const MemoryHit& hit) {
    if (hit.fromMe)
        return "You: ";
    if (hit.sender && !hit.sender->empty() && (!hit.chat || *hit.sender != *hit.chat))
        return *hit.sender + ": ";
    return {};
}

// Every run of white space made one space; cut to `limit` characters with "…".
std::string squeezed(std::string_view text, std::size_t limit) {
    return oneLine(text, limit);
}

std::optional<TimePoint> dayOf(TimePoint date, bool endOfDay, const Calendar& calendar) {
    TimePoint start = calendar.startOfDay(date);
    if (!endOfDay)
        return start;
    return calendar.addingDays(start, 1).value_or(start);
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string oneLine(std::string_view text, std::size_t limit) {
    icu::UnicodeString u = text::toUnicode(text);
    icu::UnicodeString out;
    bool pendingSpace = false;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    std::string line = text::toUtf8(out);
    if (limit > 0 && text::characterCount(line) > limit)
        return text::characterPrefix(line, limit - 1) + "\u2026";
    return line;
}

std::optional<std::string> place(const std::optional<std::string>& chat,
                                 const std::optional<std::string>& domain, std::string_view window) {
    if (chat && !chat->empty())
        return *chat;
    if (domain && !domain->empty())
        return *domain;
    if (!window.empty())
        return std::string(window);
    return std::nullopt;
}

std::string duration(double seconds) {
    double minutes = std::round(seconds / 60.0);
    if (minutes < 1)
        return "<1 min";
    auto m = static_cast<long long>(minutes);
    if (m < 60)
        return std::to_string(m) + " min";
    std::string out = std::to_string(m / 60) + " h";
    if (m % 60 != 0)
        out += " " + std::to_string(m % 60) + " min";
    return out;
}

std::string cap(std::string_view text, std::size_t limit) {
    if (text::characterCount(text) <= limit)
        return std::string(text);
    std::string prefix = text::characterPrefix(text, limit);
    if (std::size_t newline = prefix.rfind('\n'); newline != std::string::npos)
        prefix.resize(newline);
    return prefix + "\n\n\u2026 more was cut to keep this short. Narrow it down (a date, app or person) to "
                    "see the rest.";
}

std::optional<TimePoint> parseDate(std::string_view rawText, bool endOfDay, TimePoint now,
                                   const Calendar& calendar) {
    std::string text = text::trimmed(rawText);
    std::string lower = text::lowercased(text);
    if (lower == "now")
        return now;
    if (lower == "today")
        return dayOf(now, endOfDay, calendar);
    if (lower == "yesterday" || lower == "tomorrow") {
        auto shifted = calendar.addingDays(now, lower == "yesterday" ? -1 : 1);
        if (!shifted)
            return std::nullopt;
        return dayOf(*shifted, endOfDay, calendar);
    }
    if (text::characterCount(text) == 10 && text.size() == 10 && text[4] == '-' && text[7] == '-' &&
        isDigits(text.substr(0, 4)) && isDigits(text.substr(5, 2)) && isDigits(text.substr(8, 2))) {
        if (auto date = calendar.date(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                                      std::stoi(text.substr(8, 2))))
            return dayOf(*date, endOfDay, calendar);
    }
    if (auto instant = dates::parseIso8601(text))
        return instant;
    for (const char* pattern :
         {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"})
        if (auto instant = calendar.parse(text, pattern))
            return instant;
    return std::nullopt;
}

namespace {
// The day of `date` seen from `now`, followed by `clockText` unless it is empty.
std::string when(TimePoint date, TimePoint now, const Calendar& calendar, const std::string& clockText) {
    const auto day = [&](std::string text) { return clockText.empty() ? text : text + " " + clockText; };
    const std::optional<int> days = daysFrom(now, date, calendar);
    if (days == 0)
        return day("Today");
    if (days == -1)
        return day("Yesterday");
    if (days == 1)
        return day("Tomorrow");
    if (std::abs((date - now).count()) < 518400.0)
        return day(calendar.format(date, "EEE"));
    if (calendar.components(date).year == calendar.components(now).year)
        return day(calendar.format(date, "EEE d MMM"));
    return day(calendar.format(date, "d MMM yyyy"));
}
} // namespace

std::string time(TimePoint date, TimePoint now, const Calendar& calendar) {
    return when(date, now, calendar, clock(date, calendar));
}

std::string dueTime(TimePoint due, TimePoint now, const Calendar& calendar) {
    if (!dueDate::isCalendarDate(due))
        return time(due, now, calendar);
    return when(dueDate::start(due, calendar), now, calendar, {});
}

std::string source(const MemoryHit& hit, TimePoint now, const Calendar& calendar) {
    std::vector<std::string> pieces{hit.app.empty() ? std::string("Unknown app") : hit.app};
    if (auto where = place(hit.chat, hit.domain, hit.window); where && *where != hit.app)
        pieces.push_back(oneLine(*where, 60));
    pieces.push_back(time(hit.ts, now, calendar));
    return join(pieces, dot);
}

std::string hits(const std::vector<MemoryHit>& list, std::string_view title, TimePoint now,
                 const Calendar& calendar) {
    std::string out = std::string(title) + "\n";
    int number = 0;
    for (const MemoryHit& hit : list) {
        out += "\n" + std::to_string(++number) + ". " + source(hit, now, calendar) + "\n   " + speaker(hit) +
               oneLine(hit.snippet, 400) + "\n";
    }
    return out;
}

std::string digests(const std::vector<MemoryDigestPart>& parts, std::string_view title) {
    std::string out = std::string(title) + ", from Kivro's summaries:\n";
    for (const MemoryDigestPart& part : parts) {
        out += "\n## " + capitalizedWords(part.part) + "\n";
        for (const std::string& bullet : part.bullets)
            out += "- " + oneLine(bullet, 300) + "\n";
        if (!part.apps.empty())
            out += "Apps: " + join(part.apps, ", ") + "\n";
    }
    return out;
}

std::string day(const std::vector<MemoryActivity>& visits, std::string_view title, TimePoint now,
                const Calendar& calendar) {
    struct Group {
        double total = 0;
        TimePoint first;
        TimePoint last;
        std::map<std::string, double> places;
    };
    std::vector<std::pair<std::string, Group>> groups;
    auto groupOf = [&](const MemoryActivity& visit) -> Group& {
        for (auto& [app, group] : groups)
            if (app == visit.app)
                return group;
        groups.emplace_back(visit.app, Group{0, visit.started, visit.ended, {}});
        return groups.back().second;
    };
    for (const MemoryActivity& visit : visits) {
        Group& group = groupOf(visit);
        double weight = std::max(30.0, (visit.ended - visit.started).count());
        group.total += weight;
        group.first = std::min(group.first, visit.started);
        group.last = std::max(group.last, visit.ended);
        if (auto where = place(visit.chat, visit.domain, visit.window))
            group.places[*where] += weight;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.second.total > b.second.total; });
    TimePoint start = now;
    TimePoint end = now;
    if (!visits.empty()) {
        start = visits.front().started;
        end = visits.front().ended;
        for (const MemoryActivity& visit : visits) {
            start = std::min(start, visit.started);
            end = std::max(end, visit.ended);
        }
    }
    std::string out = std::string(title) + ": " + countNoun(groups.size(), "app") + ", " +
                      clock(start, calendar) + " to " + clock(end, calendar) +
                      ". No summary for this day, so here are the windows used.\n";
    for (std::size_t i = 0; i < groups.size() && i < 20; ++i) {
        const auto& [app, group] = groups[i];
        out += "\n## " + (app.empty() ? std::string("Unknown app") : app) + ": " + duration(group.total) +
               " (" + clock(group.first, calendar) + "\u2013" + clock(group.last, calendar) + ")\n";
        std::vector<std::pair<std::string, double>> places(group.places.begin(), group.places.end());
        std::stable_sort(places.begin(), places.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (std::size_t p = 0; p < places.size() && p < 6; ++p)
            out += "- " + oneLine(places[p].first, 80) + " (" + duration(places[p].second) + ")\n";
    }
    return out;
}

std::string timeline(const std::vector<MemoryActivity>& visits, int hours, TimePoint now,
                     const Calendar& calendar) {
    std::string out =
        "Last " + std::to_string(hours) + " h, newest first (" + countNoun(visits.size(), "window") + "):\n";
    std::size_t shown = 0;
    for (auto it = visits.rbegin(); it != visits.rend() && shown < 60; ++it, ++shown) {
        const MemoryActivity& visit = *it;
        out += "\n" + time(visit.started, now, calendar) + "\u2013" + clock(visit.ended, calendar) +
               std::string(dot) + visit.app;
        if (auto where = place(visit.chat, visit.domain, visit.window); where && *where != visit.app)
            out += std::string(dot) + oneLine(*where, 60);
        out += " (" + duration((visit.ended - visit.started).count()) + ")\n";
        if (!visit.excerpt.empty())
            out += "   " + oneLine(visit.excerpt, 200) + "\n";
    }
    return out;
}

std::string todos(const std::vector<MemoryTodo>& list, std::string_view label, TimePoint now,
                  const Calendar& calendar) {
    std::string out = countNoun(list.size(), "to-do") + " (" + std::string(label) + "):\n";
    for (const MemoryTodo& todo : list) {
        out += "\n- #" + std::to_string(todo.id) + " " + oneLine(todo.title, 160);
        if (todo.due)
            out += " (due " + dueTime(*todo.due, now, calendar) + ")";
        std::vector<std::string> pieces{underscoresAsSpaces(toString(todo.status))};
        if (!todo.sourceApp.empty())
            pieces.push_back("from " + todo.sourceApp +
                             (todo.chat ? std::string(dot) + *todo.chat : std::string()));
        if (!todo.people.empty())
            pieces.push_back("with " + join(todo.people, ", "));
        pieces.push_back("last seen " + time(todo.lastEvidence, now, calendar));
        out += "\n  " + join(pieces, dot);
        if (!todo.reason.empty())
            out += "\n  Why: " + oneLine(todo.reason, 200);
        out += "\n";
    }
    return out;
}

std::string entity(const EntityDetail& detail, TimePoint now, const Calendar& calendar) {
    const EntitySummary& summary = detail.summary;
    std::string out = "# " + summary.name + " (" + std::string(toString(summary.type)) + ", id " +
                      std::to_string(summary.id) + ")\n";
    if (summary.role || summary.org) {
        std::vector<std::string> pieces;
        if (summary.role)
            pieces.push_back(*summary.role);
        if (summary.org)
            pieces.push_back(*summary.org);
        out += join(pieces, " at ") + "\n";
    }
    if (!detail.description.empty())
        out += oneLine(detail.description, 400) + "\n";
    std::string nameKey = EntityRules::normalize(summary.name);
    std::vector<std::string> others;
    for (const std::string& alias : detail.aliases)
        if (EntityRules::normalize(alias) != nameKey && others.size() < 8)
            others.push_back(alias);
    if (!others.empty())
        out += "Also called: " + join(others, ", ") + "\n";
    if (!detail.identifiers.empty()) {
        std::vector<std::string> contacts;
        for (const EntityIdentifier& identifier : detail.identifiers)
            contacts.push_back(identifier.type + " " + identifier.value);
        out += "Contact: " + join(contacts, ", ") + "\n";
    }
    std::vector<std::string> seen;
    if (!summary.apps.empty())
        seen.push_back("in " + join(summary.apps, ", "));
    seen.push_back(countNoun(static_cast<std::size_t>(std::max(0, summary.mentions30d)), "mention") +
                   " in 30 days");
    if (summary.lastSeen)
        seen.push_back("last seen " + time(*summary.lastSeen, now, calendar));
    out += "Seen " + join(seen, dot) + "\n";
    if (!detail.notes.empty())
        out += "Notes: " + oneLine(detail.notes, 600) + "\n";
    if (!detail.facts.empty()) {
        std::vector<std::string> lines;
        for (const EntityFact& fact : detail.facts)
            lines.push_back("- " + fact.key + ": " + squeezed(fact.value, 200));
        out += "\nFacts:\n" + join(lines, "\n") + "\n";
    }
    if (!detail.related.empty()) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < detail.related.size() && i < 12; ++i) {
            const RelatedEntity& related = detail.related[i];
            lines.push_back("- " + related.entity.name + " (" + std::string(toString(related.entity.type)) +
                            ", " + underscoresAsSpaces(related.kind) + ", id " +
                            std::to_string(related.entity.id) + ")");
        }
        out += "\nRelated:\n" + join(lines, "\n") + "\n";
    }
    if (!detail.recent.empty()) {
        out += "\nRecent:\n";
        for (std::size_t i = 0; i < detail.recent.size() && i < 8; ++i) {
            const MemoryHit& hit = detail.recent[i];
            out +=
                "- " + source(hit, now, calendar) + "\n  " + speaker(hit) + squeezed(hit.snippet, 240) + "\n";
        }
    }
    return out;
}

std::string clipboard(const std::vector<Json>& items, TimePoint now, const Calendar& calendar) {
    std::string out = countNoun(items.size(), "clipboard item") + ", newest first:\n";
    int number = 0;
    for (const Json& item : items) {
        auto member = [&](const char* key) -> const Json* {
            auto it = item.find(key);
            return it == item.end() ? nullptr : &*it;
        };
        std::string kind = "text";
        if (const Json* k = member("kind"); k && k->is_string())
            kind = k->get<std::string>();
        std::vector<std::string> pieces{kind};
        if (const Json* app = member("app"); app && app->is_string() && !app->get<std::string>().empty())
            pieces.push_back(app->get<std::string>());
        if (const Json* date = member("date"); date && date->is_number())
            pieces.push_back(time(dates::fromUnixSeconds(date->get<double>()), now, calendar));
        if (const Json* pinned = member("pinned"); pinned && pinned->is_boolean() && pinned->get<bool>())
            pieces.push_back("pinned");
        std::string text;
        if (const Json* t = member("text"); t && t->is_string())
            text = t->get<std::string>();
        std::string body;
        if (kind == "image") {
            body = "(an image)";
        } else if (kind == "file") {
            std::vector<std::string> paths;
            std::size_t start = 0;
            while (start <= text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                if (end > start)
                    paths.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            body = join(paths, ", ");
        } else {
            body = oneLine(text, 600);
        }
        out += "\n" + std::to_string(++number) + ". " + join(pieces, dot) + "\n   " + body + "\n";
    }
    return out;
}

} // namespace kivro::MCPFormat
