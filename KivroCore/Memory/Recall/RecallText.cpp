#include "KivroCore/Memory/Recall/RecallText.h"

#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kivro::MemoryRecall {

namespace {

// Sums and lists keyed by text, kept in order of first appearance so equal sums come out in a
// steady order.
template <typename Value> class Groups {
public:
    Value& operator[](const std::string& key) {
        auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        if (inserted)
            m_entries.emplace_back(key, Value{});
        return m_entries[it->second].second;
    }
    std::vector<std::pair<std::string, Value>>& entries() { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

private:
    std::map<std::string, std::size_t, std::less<>> m_index;
    std::vector<std::pair<std::string, Value>> m_entries;
};

template <typename Value, typename Weight>
void sortLargestFirst(std::vector<std::pair<std::string, Value>>& entries, Weight weight) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return weight(a.second) > weight(b.second); });
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string prefix(std::string_view text, std::size_t count) {
    return text::characterPrefix(text, count);
}

std::string withoutLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string placeOf(const SegmentSummary& segment) {
    if (segment.chat)
        return *segment.chat;
    if (segment.domain)
        return *segment.domain;
    return prefix(segment.window, 50);
}

std::string lines(std::vector<std::pair<std::string, double>> entries, std::size_t count) {
    sortLargestFirst(entries, [](double v) { return v; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < entries.size() && i < count; ++i)
        out.push_back("- " + entries[i].first + ": " + minutes(entries[i].second));
    return join(out, "\n");
}

} // namespace

void Collector::add(std::string_view source, std::string_view input) {
    std::string cutSource = text::characterPrefix(source, kMaxSource);
    std::string body = text::characterPrefix(text::trimmed(input), kMaxText);
    std::size_t sourceLength = text::characterCount(cutSource);
    long long room = static_cast<long long>(kBudget) - static_cast<long long>(m_used) -
                     static_cast<long long>(sourceLength);
    if (m_items.size() >= kMaxItems || m_used >= kFull || body.empty() ||
        room <= static_cast<long long>(kMinRoom))
        return;
    for (const RecallItem& held : m_items)
        if (held.text == body)
            return;
    std::size_t length = text::characterCount(body);
    if (static_cast<long long>(length) > room) {
        body = text::characterPrefix(body, static_cast<std::size_t>(room - 1)) + "…";
        length = static_cast<std::size_t>(room);
    }
    m_used += length + sourceLength;
    m_items.push_back(RecallItem{std::move(cutSource), std::move(body)});
}

std::string minutes(double value) {
    double rounded = std::round(std::clamp(value, -1e15, 1e15));
    auto n = static_cast<long long>(rounded);
    if (n > 59)
        return std::to_string(n / 60) + " h " + std::to_string(n % 60) + " min";
    return std::to_string(std::max(n, 1LL)) + " min";
}

std::string activity(std::span<const SegmentSummary> segments, const RecallFormat& format) {
    struct Group {
        double minutes = 0;
        std::string excerpt;
        std::optional<TimePoint> last;
    };
    if (segments.empty())
        return {};
    Groups<Group> groups;
    std::set<std::string, std::less<>> apps;
    double total = 0;
    for (const SegmentSummary& segment : segments) {
        Group& group = groups[segment.app + " · " + placeOf(segment)];
        double length = segment.minutes();
        group.minutes += length;
        total += length;
        if (group.excerpt.empty())
            group.excerpt = segment.excerpt;
        if (!group.last || *group.last < segment.ended)
            group.last = segment.ended;
        apps.insert(segment.app);
    }
    auto& entries = groups.entries();
    sortLargestFirst(entries, [](const Group& g) { return g.minutes; });
    std::string out =
        "Active for about " + minutes(total) + " across " + std::to_string(apps.size()) + " apps.\n";
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < entries.size() && i < 14; ++i) {
        const auto& [key, group] = entries[i];
        rows.push_back("- " + key + ": " + minutes(group.minutes) + ", last " +
                       format.shortTime(*group.last) + ". " + prefix(group.excerpt, 110));
    }
    return out + join(rows, "\n");
}

std::string screenTime(std::span<const SegmentSummary> segments) {
    if (segments.empty())
        return {};
    Groups<double> apps;
    Groups<double> domains;
    Groups<double> chats;
    double total = 0;
    for (const SegmentSummary& segment : segments) {
        double length = segment.minutes();
        total += length;
        apps[segment.app] += length;
        if (segment.domain)
            domains[*segment.domain] += length;
        if (segment.chat)
            chats[segment.app + " · " + *segment.chat] += length;
    }
    std::string out = "Total about " + minutes(total) + ".\nApps:\n" + lines(apps.entries(), 10);
    if (!domains.empty())
        out += "\nSites:\n" + lines(domains.entries(), 6);
    if (!chats.empty())
        out += "\nChats:\n" + lines(chats.entries(), 6);
    return out;
}

std::string sites(std::span<const SegmentSummary> segments) {
    struct Site {
        double minutes = 0;
        std::vector<std::string> titles;
    };
    Groups<Site> domains;
    for (const SegmentSummary& segment : segments) {
        if (!segment.domain)
            continue;
        Site& site = domains[*segment.domain];
        site.minutes += segment.minutes();
        if (site.titles.size() < 4) {
            std::string title = prefix(text::trimmed(segment.window), 70);
            if (!title.empty() &&
                std::find(site.titles.begin(), site.titles.end(), title) == site.titles.end())
                site.titles.push_back(std::move(title));
        }
    }
    if (domains.empty())
        return {};
    auto& entries = domains.entries();
    sortLargestFirst(entries, [](const Site& s) { return s.minutes; });
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < entries.size() && i < 15; ++i) {
        const auto& [domain, site] = entries[i];
        std::string row = "- " + domain + ": " + minutes(site.minutes);
        if (!site.titles.empty()) {
            std::vector<std::string> quoted;
            for (const std::string& title : site.titles)
                quoted.push_back("\"" + title + "\"");
            row += ". " + join(quoted, ", ");
        }
        rows.push_back(std::move(row));
    }
    return join(rows, "\n");
}

std::string contacts(std::span<const MemoryHit> hits, const RecallFormat& format) {
    struct Tally {
        int count = 0;
        int mine = 0;
        std::optional<TimePoint> last;
        std::set<std::string> senders;
    };
    Groups<Tally> tallies;
    for (const MemoryHit& hit : hits) {
        const std::string* person = nullptr;
        if (hit.chat && !hit.chat->empty())
            person = &*hit.chat;
        else if (hit.sender && !hit.sender->empty())
            person = &*hit.sender;
        if (!person)
            continue;
        Tally& tally = tallies[hit.app + " · " + *person];
        tally.count += 1;
        if (hit.fromMe)
            tally.mine += 1;
        if (!tally.last || *tally.last < hit.ts)
            tally.last = hit.ts;
        if (hit.sender && !hit.fromMe && *hit.sender != *person)
            tally.senders.insert(*hit.sender);
    }
    if (tallies.empty())
        return {};
    auto& entries = tallies.entries();
    sortLargestFirst(entries, [](const Tally& t) { return t.count; });
    std::string out = std::to_string(entries.size()) + " chats or senders.\n";
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < entries.size() && i < 20; ++i) {
        const auto& [key, tally] = entries[i];
        std::string row =
            "- " + key + ": " + std::to_string(tally.count) + " message" + (tally.count == 1 ? "" : "s");
        if (tally.mine >= 1)
            row += " (" + std::to_string(tally.mine) + " from you)";
        row += ", last " + format.weekdayTime(*tally.last);
        if (!tally.senders.empty()) {
            std::vector<std::string> people;
            for (const std::string& sender : tally.senders) {
                if (people.size() == 6)
                    break;
                people.push_back(sender);
            }
            row += "; people: " + join(people, ", ");
        }
        rows.push_back(std::move(row));
    }
    return out + join(rows, "\n");
}

std::vector<std::pair<std::string, std::string>> messages(std::span<const MemoryHit> hits,
                                                          std::optional<bool> fromMe, std::string_view order,
                                                          const RecallFormat& format) {
    Groups<std::vector<const MemoryHit*>> conversations;
    for (const MemoryHit& hit : hits) {
        const std::optional<std::string>& person = hit.chat ? hit.chat : hit.sender;
        if (!person)
            continue;
        if (fromMe && hit.fromMe != *fromMe)
            continue;
        conversations[hit.app + " · " + *person].push_back(&hit);
    }
    auto& entries = conversations.entries();
    sortLargestFirst(entries, [](const std::vector<const MemoryHit*>& g) { return g.size(); });
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [key, group] : entries) {
        std::vector<const MemoryHit*> chosen;
        if (order == "earliest")
            chosen.assign(group.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(group.size(), 14)),
                          group.end());
        else
            chosen.assign(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min<std::size_t>(group.size(), 14)));
        if (order != "latest")
            std::stable_sort(chosen.begin(), chosen.end(),
                             [](const MemoryHit* a, const MemoryHit* b) { return a->ts < b->ts; });
        std::vector<std::string> rows;
        for (const MemoryHit* hit : chosen) {
            std::string who = hit->fromMe ? "me" : (hit->sender ? *hit->sender : "them");
            rows.push_back(format.weekdayTime(hit->ts) + " " + who + ": " +
                           withoutLineFeeds(prefix(hit->snippet, 220)));
        }
        out.emplace_back(key, join(rows, "\n"));
    }
    return out;
}

std::string describe(const EntityDetail& detail, std::span<const MemoryTodo> openTodos,
                     const RecallFormat& format) {
    const EntitySummary& summary = detail.summary;
    std::vector<std::string> rows;
    rows.push_back(summary.name);
    if (summary.role)
        rows.push_back("Role: " + *summary.role);
    if (summary.org)
        rows.push_back("Organisation: " + *summary.org);
    if (!detail.recent.empty()) {
        const MemoryHit& hit = detail.recent.front();
        rows.push_back("Last seen: " + hit.app + (hit.chat ? " · " + *hit.chat : std::string()) + " on " +
                       format.dateTime(hit.ts));
    }
    if (summary.mentions30d >= 1) {
        std::vector<std::string> apps(
            summary.apps.begin(), summary.apps.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min<std::size_t>(summary.apps.size(), 4)));
        rows.push_back("Mentioned " + std::to_string(summary.mentions30d) + " times in 30 days, in " +
                       join(apps, ", "));
    }
    for (std::size_t i = 0; i < detail.facts.size() && i < 5; ++i)
        rows.push_back(detail.facts[i].key + ": " + detail.facts[i].value);
    if (!detail.related.empty()) {
        std::vector<std::string> related;
        for (std::size_t i = 0; i < detail.related.size() && i < 6; ++i) {
            std::string kind = detail.related[i].kind;
            std::replace(kind.begin(), kind.end(), '_', ' ');
            related.push_back(detail.related[i].entity.name + " (" + kind + ")");
        }
        rows.push_back("Connected: " + join(related, ", "));
    }
    int todos = 0;
    for (const MemoryTodo& todo : openTodos) {
        if (todos == 3)
            break;
        bool names = std::any_of(todo.people.begin(), todo.people.end(), [&](const std::string& person) {
            return text::containsIgnoringCase(person, summary.name);
        });
        if (names) {
            rows.push_back("Open to-do: " + todo.title);
            ++todos;
        }
    }
    for (std::size_t i = 0; i < detail.recent.size() && i < 4; ++i) {
        const MemoryHit& hit = detail.recent[i];
        rows.push_back("Recent (" + hit.app + ", " + format.weekdayTime(hit.ts) +
                       "): " + prefix(hit.snippet, 160));
    }
    if (!detail.notes.empty())
        rows.push_back("User's notes: " + prefix(detail.notes, 200));
    return join(rows, "\n");
}

std::string source(const MemoryHit& hit, const RecallFormat& format) {
    std::string place;
    if (hit.chat)
        place = *hit.chat;
    else if (hit.sender)
        place = *hit.sender;
    else if (hit.domain)
        place = *hit.domain;
    else
        place = prefix(hit.window, 30);
    return hit.app + " · " + place + " · " + format.dayTime(hit.ts);
}

} // namespace kivro::MemoryRecall
