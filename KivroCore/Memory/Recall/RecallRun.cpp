#include "KivroCore/Memory/Recall/RecallRun.h"

#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Memory/Recall/RecallText.h"
#include "KivroCore/Memory/Recall/RecallWindow.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <set>

namespace kivro::MemoryRecall {

namespace {

using Seconds = std::chrono::duration<double>;

// A store read that fails counts as an empty answer.
template <typename Read> auto orEmpty(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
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

std::string withoutBrackets(std::string text) {
    std::erase_if(text, [](char c) { return c == '[' || c == ']'; });
    return text;
}

std::string longestWord(std::string_view query) {
    std::string best;
    std::size_t bestLength = 0;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find(' ', start);
        if (end == std::string_view::npos)
            end = query.size();
        std::string_view word = query.substr(start, end - start);
        std::size_t length = text::characterCount(word);
        if (length > bestLength) {
            best = std::string(word);
            bestLength = length;
        }
        start = end + 1;
    }
    return best;
}

void addNotes(Collector& collector, const std::optional<Window>& window, MemoryStore& store,
              const Context& context) {
    std::vector<std::string> notes;
    if (context.pausedUntil && context.now < *context.pausedUntil)
        notes.push_back("Memory is paused until " + context.format.shortTime(*context.pausedUntil) +
                        "; nothing is recorded meanwhile.");
    auto first = orEmpty([&] { return store.recall().firstCapture(); });
    if (!first)
        notes.push_back("Memory has not recorded anything yet.");
    else if (window && window->start && *window->start < *first)
        notes.push_back("Memory only has records from " + context.format.dayTime(*first) +
                        "; anything earlier was not recorded.");
    if (!notes.empty())
        collector.add("Memory note", join(notes, " "));
}

void addPeople(Collector& collector, const Plan& plan, std::string_view question, MemoryStore& store,
               const Context& context, std::vector<std::string>& queries) {
    std::vector<std::string> names = plan.people;
    if (names.empty() && plan.wants("person"))
        names = candidateNames(question);
    for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
        const std::string& name = names[i];
        auto entity = orEmpty([&] { return store.knowledge().findEntity(name, std::nullopt); });
        if (!entity) {
            auto people =
                orEmpty([&] { return store.knowledge().entities(EntityType::person, name, false, 1); });
            if (!people.empty())
                entity = people.front();
        }
        std::optional<EntityDetail> detail;
        if (entity)
            detail = orEmpty([&] { return store.knowledge().entityDetail(entity->id); });
        if (detail) {
            std::string label =
                entity->type == EntityType::person ? std::string("Person") : std::string(title(entity->type));
            collector.add(label + " · " + entity->name, describe(*detail, context.openTodos, context.format));
            continue;
        }
        bool known = std::any_of(queries.begin(), queries.end(), [&](const std::string& query) {
            return text::containsIgnoringCase(query, name);
        });
        if (!known)
            queries.push_back(name);
    }
}

std::string todoLines(const Plan& plan, const Context& context) {
    std::vector<std::string> terms = plan.people;
    terms.insert(terms.end(), plan.chats.begin(), plan.chats.end());
    std::vector<std::string> rows;
    for (const MemoryTodo& todo : context.openTodos) {
        if (rows.size() == 12)
            break;
        if (!terms.empty()) {
            bool named = std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
                return text::containsIgnoringCase(todo.title, term) ||
                       std::any_of(todo.people.begin(), todo.people.end(),
                                   [&](const std::string& person) {
                                       return text::containsIgnoringCase(person, term);
                                   }) ||
                       (todo.chat && text::containsIgnoringCase(*todo.chat, term));
            });
            if (!named)
                continue;
        }
        std::string row = "- " + todo.title + " (" + todo.sourceApp +
                          (todo.chat ? " · " + *todo.chat : std::string()) + ")";
        if (todo.due)
            row += ", due " + context.format.dueDate(*todo.due);
        rows.push_back(std::move(row));
    }
    if (!rows.empty())
        return join(rows, "\n");
    std::string none = "No open to-dos";
    if (!plan.people.empty())
        none += " involving " + join(plan.people, ", ");
    return none + ".";
}

void addSearch(Collector& collector, const Plan& plan, std::string_view question,
               const std::optional<Window>& window, const Filters& filters, MemoryStore& store,
               const Context& context, const std::vector<std::string>& queryList) {
    std::vector<std::string> queries = queryList;
    if (queries.empty())
        queries.push_back(join(keywords(question), " "));
    std::optional<TimePoint> since = window ? window->start : std::nullopt;
    std::vector<MemoryHit> hits;
    std::set<std::int64_t> seen;
    auto append = [&](std::vector<MemoryHit> found) {
        for (MemoryHit& hit : found)
            if (seen.insert(hit.chunkID).second)
                hits.push_back(std::move(hit));
    };
    for (const std::string& query : queries) {
        if (query.empty())
            continue;
        auto found = orEmpty([&] { return store.recall().search(query, 10, since); });
        if (found.empty() && query.find(' ') != std::string::npos) {
            std::string word = longestWord(query);
            found = orEmpty([&] { return store.recall().search(word, 6, since); });
        }
        append(std::move(found));
    }
    if (hits.size() <= 2 && context.meaningSearch) {
        std::string meaning = queryList.empty() ? std::string(question) : queryList.front();
        append(orEmpty([&] { return context.meaningSearch(meaning, 6); }));
    }
    std::erase_if(hits, [&](const MemoryHit& hit) {
        if (window && !window->contains(hit.ts, context.format.calendar()))
            return true;
        if (!filters.matches(hit.app, hit.domain, hit.chat, hit.sender))
            return true;
        return plan.fromMe && hit.fromMe != *plan.fromMe;
    });
    if (plan.order == "latest")
        std::stable_sort(hits.begin(), hits.end(),
                         [](const MemoryHit& a, const MemoryHit& b) { return a.ts > b.ts; });
    else if (plan.order == "earliest")
        std::stable_sort(hits.begin(), hits.end(),
                         [](const MemoryHit& a, const MemoryHit& b) { return a.ts < b.ts; });
    for (std::size_t i = 0; i < hits.size() && i < 10; ++i)
        collector.add(source(hits[i], context.format), withoutBrackets(hits[i].snippet));
}

std::string nothingNote(const Plan& plan, const std::string& windowLabel,
                        const std::vector<std::string>& queries) {
    std::vector<std::string> parts;
    if (!plan.apps.empty())
        parts.push_back("in " + join(plan.apps, ", "));
    if (!plan.sites.empty())
        parts.push_back("on " + join(plan.sites, ", "));
    if (!plan.chats.empty())
        parts.push_back("in chats with " + join(plan.chats, ", "));
    if (!plan.people.empty())
        parts.push_back("about " + join(plan.people, ", "));
    if (!queries.empty()) {
        std::vector<std::string> quoted;
        for (const std::string& query : queries)
            quoted.push_back("\"" + query + "\"");
        parts.push_back("for " + join(quoted, ", "));
    }
    std::string out = "Searched " + windowLabel;
    if (!parts.empty())
        out += " " + join(parts, " ");
    return out + ": nothing was recorded that matches.";
}

const text::Regex* rule(const char* pattern) {
    try {
        return new text::Regex(pattern);
    } catch (const text::RegexError&) {
        return nullptr;
    }
}

bool matches(const text::Regex* regex, std::string_view text) {
    if (!regex)
        return false;
    try {
        return regex->matches(text);
    } catch (const text::RegexError&) {
        return false;
    }
}

} // namespace

std::vector<RecallItem> run(const Plan& plan, std::string_view question, MemoryStore& store,
                            const Context& context) {
    Collector collector;
    const Calendar& calendar = context.format.calendar();
    TimePoint now = context.now;
    std::optional<Window> window = MemoryRecall::window(plan, now, context.format);
    std::string windowLabel = window ? window->label : "all of memory";
    Filters filters(plan);
    std::vector<std::string> queries = plan.queries;

    addNotes(collector, window, store, context);
    addPeople(collector, plan, question, store, context, queries);

    std::vector<MemoryHit> messageHits;
    if (window && (plan.wants("contacts") || plan.wants("messages"))) {
        TimePoint from = window->start ? *window->start : now - Seconds(2'592'000);
        messageHits = orEmpty([&] { return store.recall().chunks(from, window->end, 4000); });
        std::erase_if(messageHits, [&](const MemoryHit& hit) {
            return !window->contains(hit.ts, calendar) ||
                   !filters.matches(hit.app, hit.domain, hit.chat, hit.sender);
        });
    }
    std::vector<SegmentSummary> segments;
    if (window && window->start && (plan.wants("activity") || plan.wants("time") || plan.wants("sites"))) {
        segments = orEmpty([&] { return store.recall().segments(*window->start, window->end, 160, 3000); });
        std::erase_if(segments, [&](const SegmentSummary& segment) {
            return !window->contains(segment.started, calendar) ||
                   !filters.matches(segment.app, segment.domain, segment.chat, std::nullopt);
        });
    }

    if (window && plan.wants("activity")) {
        if (filters.isEmpty() && !window->part && context.digestText) {
            std::string today = DayParts::dayKey(now, calendar);
            std::vector<std::string> days = window->days(calendar);
            for (std::size_t i = 0; i < days.size() && i < 3; ++i)
                if (auto digest = context.digestText(days[i]))
                    collector.add("Kivro digest · " + dayLabel(days[i], days[i], today, now, context.format),
                                  *digest);
        }
        collector.add("Activity · " + windowLabel, activity(segments, context.format));
    }
    if (plan.wants("time"))
        collector.add("Screen time · " + windowLabel, screenTime(segments));
    if (plan.wants("contacts"))
        collector.add("Contacts · " + windowLabel + filters.suffix(), contacts(messageHits, context.format));
    if (plan.wants("messages")) {
        auto conversations = messages(messageHits, plan.fromMe, plan.order, context.format);
        for (std::size_t i = 0; i < conversations.size() && i < 4; ++i)
            collector.add("Messages · " + conversations[i].first, conversations[i].second);
    }
    if (plan.wants("sites"))
        collector.add("Sites · " + windowLabel, sites(segments));
    if (plan.wants("todos"))
        collector.add("Kivro to-dos", todoLines(plan, context));

    if (plan.wants("search") || plan.wants("when") || !queries.empty() ||
        (plan.want.empty() && collector.items().empty()))
        addSearch(collector, plan, question, window, filters, store, context, queries);

    bool onlyNotes = std::all_of(collector.items().begin(), collector.items().end(),
                                 [](const RecallItem& item) { return item.source == "Memory note"; });
    if (onlyNotes)
        collector.add("Memory note", nothingNote(plan, windowLabel, queries));
    return collector.take();
}

Plan heuristicPlan(std::string_view question, TimePoint now, const Calendar& calendar) {
    static const text::Regex* todos = rule("(owe|to-?dos?|pending|promis|follow|open items|left to do)");
    static const text::Regex* activityRule = rule(
        R"(\b(did i|i did|have i been|was i|do today|done today|worked on|working on|been doing|been up to|my day|recap|summar|how did i spend|where did (my )?time go|what happened)\b)");
    static const text::Regex* contactsRule =
        rule(R"(\b(talk|talked|chat|chatted|interact|messag|spoke|who (did|have) i))");

    Plan plan;
    plan.needsMemory = true;
    plan.people = candidateNames(question);
    plan.order = "relevance";
    std::string lower = text::lowercased(question);
    if (matches(todos, lower))
        plan.want.insert("todos");
    if (matches(activityRule, lower)) {
        plan.want.insert("activity");
        TimePoint day = lower.find("yesterday") != std::string::npos ? now - Seconds(86400) : now;
        std::string key = DayParts::dayKey(day, calendar);
        plan.from = key;
        plan.to = key;
    }
    if (matches(contactsRule, lower))
        plan.want.insert("contacts");
    plan.want.insert("search");
    return plan;
}

} // namespace kivro::MemoryRecall
