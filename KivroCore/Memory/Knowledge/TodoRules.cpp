#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include "KivroCore/Support/DueDate.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {

using Status = MemoryTodo::Status;

constexpr double kWeek = 604800;

bool isAlphanumeric(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isSpaceOrTab(UChar32 c) {
    return c == ' ' || c == '\t';
}

const text::Regex& fileName() {
    static const text::Regex regex(R"(\.(pdf|docx?|pptx?|xlsx?|key|pages|numbers|zip|png|jpe?g)\b)");
    return regex;
}

std::vector<std::unique_ptr<const TodoRules::Alternative>> alternatives(std::string_view pattern) {
    std::string lowered = text::lowercased(pattern);
    std::vector<std::unique_ptr<const TodoRules::Alternative>> out;
    std::size_t start = 0;
    while (start <= lowered.size()) {
        std::size_t bar = lowered.find('|', start);
        if (bar == std::string::npos)
            bar = lowered.size();
        std::string_view piece =
            text::trimmedWhere(std::string_view(lowered).substr(start, bar - start), isSpaceOrTab);
        if (text::characterCount(piece) >= 3)
            out.push_back(std::make_unique<const TodoRules::Alternative>(std::string(piece)));
        start = bar + 1;
    }
    return out;
}

bool anyOccurs(const std::vector<std::unique_ptr<const TodoRules::Alternative>>& alternatives,
               const std::string& lowered) {
    for (const auto& alternative : alternatives)
        if (alternative->occursIn(lowered))
            return true;
    return false;
}

} // namespace

TodoObservation TodoObservation::of(const MemoryHit& chunk) {
    return TodoObservation{chunk.snippet, chunk.domain, chunk.chat, chunk.fromMe,
                           chunk.chat ? "message" : "text"};
}

std::string_view toString(TodoSensitivity sensitivity) {
    switch (sensitivity) {
    case TodoSensitivity::conservative:
        return "conservative";
    case TodoSensitivity::balanced:
        return "balanced";
    case TodoSensitivity::eager:
        return "eager";
    }
    return "balanced";
}

std::optional<TodoSensitivity> todoSensitivityFromString(std::string_view raw) {
    for (TodoSensitivity sensitivity : allTodoSensitivities)
        if (toString(sensitivity) == raw)
            return sensitivity;
    return std::nullopt;
}

namespace TodoRules {

const std::set<std::string, std::less<>>& stopWords() {
    static const std::set<std::string, std::less<>> words = {
        "the", "a",  "an",   "to", "for", "of",   "on",   "in", "and", "with", "my",  "your", "about",
        "by",  "at", "from", "up", "out", "this", "that", "it", "is",  "be",   "get", "make"};
    return words;
}

std::vector<MemoryTodo> sorted(std::vector<MemoryTodo> todos, const Calendar& calendar) {
    std::stable_sort(todos.begin(), todos.end(), [&calendar](const MemoryTodo& a, const MemoryTodo& b) {
        if (a.due.has_value() != b.due.has_value())
            return a.due.has_value();
        if (a.due) {
            const TimePoint aStart = dueDate::start(*a.due, calendar);
            const TimePoint bStart = dueDate::start(*b.due, calendar);
            if (aStart != bStart)
                return aStart < bStart;
        }
        const bool aConfirmed = a.status == Status::confirmed;
        const bool bConfirmed = b.status == Status::confirmed;
        if (aConfirmed != bConfirmed)
            return aConfirmed;
        return a.confidence > b.confidence;
    });
    return todos;
}

std::vector<std::string> words(std::string_view input) {
    const std::string lowered = text::lowercased(input);
    std::vector<std::string> out;
    auto flush = [&](std::size_t from, std::size_t to) {
        std::string_view piece = std::string_view(lowered).substr(from, to - from);
        if (!piece.empty() && text::characterCount(piece) > 2 && !stopWords().contains(piece))
            out.emplace_back(piece);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(lowered.data());
    const auto length = static_cast<int32_t>(lowered.size());
    int32_t start = 0;
    int32_t i = 0;
    while (i < length) {
        int32_t before = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !isAlphanumeric(c)) {
            flush(static_cast<std::size_t>(start), static_cast<std::size_t>(before));
            start = i;
        }
    }
    flush(static_cast<std::size_t>(start), lowered.size());
    return out;
}

std::string dedupeKey(std::string_view title, std::span<const std::string> people) {
    std::vector<std::string> items = words(title);
    if (items.size() > 6)
        items.resize(6);
    std::vector<std::string> lowered;
    for (const std::string& person : people)
        lowered.push_back(text::lowercased(person));
    std::sort(lowered.begin(), lowered.end());
    items.insert(items.end(), lowered.begin(), lowered.end());
    std::string key;
    for (const std::string& item : items) {
        if (&item != &items.front())
            key += ' ';
        key += item;
    }
    return key;
}

std::optional<Status> initialStatus(double confidence, TodoSensitivity sensitivity) {
    double suggested = 0.8;
    double maybe = 0.5;
    switch (sensitivity) {
    case TodoSensitivity::conservative:
        suggested = 0.88;
        maybe = 0.58;
        break;
    case TodoSensitivity::balanced:
        break;
    case TodoSensitivity::eager:
        // The value the threshold has always had: just above 0.7.
        suggested = 0.8 - 0.1;
        maybe = 0.4;
        break;
    }
    if (confidence >= suggested)
        return Status::suggested;
    if (confidence >= maybe)
        return Status::maybe;
    return std::nullopt;
}

bool isDuplicate(const MemoryTodo& candidate, const MemoryTodo& existing) {
    if (candidate.dedupeKey == existing.dedupeKey)
        return true;
    if (std::fabs(dates::unixSeconds(candidate.firstSeen) - dates::unixSeconds(existing.lastEvidence)) >=
        kWeek)
        return false;
    auto candidateWords = words(candidate.title);
    auto existingWords = words(existing.title);
    std::set<std::string> a(candidateWords.begin(), candidateWords.end());
    std::set<std::string> b(existingWords.begin(), existingWords.end());
    if (a.empty() || b.empty())
        return false;
    std::size_t shared = 0;
    for (const std::string& word : a)
        shared += b.contains(word) ? 1 : 0;
    const double overlap = double(shared) / double(a.size() + b.size() - shared);
    if (overlap >= 0.6)
        return true;
    if (overlap < 0.34)
        return false;
    bool sharedPerson = false;
    for (const std::string& mine : candidate.people) {
        const std::string lowered = text::lowercased(mine);
        for (const std::string& theirs : existing.people)
            sharedPerson = sharedPerson || lowered == text::lowercased(theirs);
    }
    const bool samePlace = (candidate.domain && existing.domain && *candidate.domain == *existing.domain) ||
                           (candidate.chat && existing.chat && *candidate.chat == *existing.chat);
    return sharedPerson || samePlace;
}

bool isStale(const MemoryTodo& todo, TimePoint now, const Calendar& calendar) {
    if (todo.status != Status::suggested && todo.status != Status::maybe && todo.status != Status::confirmed)
        return false;
    if (dates::unixSeconds(now) - dates::unixSeconds(todo.lastEvidence) <= kWeek)
        return false;
    return !todo.due || dueDate::start(*todo.due, calendar) <= now;
}

PreparedTodo prepare(const MemoryTodo& todo) {
    PreparedTodo out;
    out.todo = &todo;
    out.canResolve = MemoryTodo::isOpen(todo.status) && todo.doneSignal && todo.doneSignal->type != "none";
    if (!out.canResolve)
        return out;
    out.alternatives = alternatives(todo.doneSignal->pattern);
    if (todo.doneSignal->type == "reply_to")
        for (const std::string& person : todo.people)
            if (!person.empty()) // an empty name would be found in every chat
                out.foldedPeople.push_back(text::caseFolded(person));
    return out;
}

PreparedObservation prepare(const TodoObservation& observation) {
    PreparedObservation out;
    out.observation = &observation;
    out.lowered = text::lowercased(observation.text);
    if (observation.chat)
        out.foldedChat = text::caseFolded(*observation.chat);
    return out;
}

bool resolves(const PreparedTodo& prepared, const PreparedObservation& seen) {
    if (!prepared.canResolve)
        return false;
    const MemoryTodo& todo = *prepared.todo;
    const TodoObservation& observation = *seen.observation;
    const std::string& type = todo.doneSignal->type;
    const bool noAlternatives = prepared.alternatives.empty();
    const bool sameChat = !todo.chat || observation.chat == todo.chat;
    if (type == "page_contains") {
        if (todo.domain && observation.domain != todo.domain)
            return false;
        return anyOccurs(prepared.alternatives, seen.lowered);
    }
    if (type == "reply_to") {
        if (!observation.fromMe || observation.kind != "message" || !observation.chat)
            return false;
        if (todo.chat && *observation.chat == *todo.chat)
            return true;
        for (const std::string& person : prepared.foldedPeople)
            if (seen.foldedChat->find(person) != std::string::npos)
                return true;
        return false;
    }
    if (type == "message_sent")
        return observation.fromMe && sameChat &&
               (noAlternatives || anyOccurs(prepared.alternatives, seen.lowered));
    if (type == "file_sent") {
        if (!observation.fromMe)
            return false;
        const bool bothInOneChat = todo.chat && observation.chat && *todo.chat == *observation.chat;
        if (!noAlternatives && !bothInOneChat && !anyOccurs(prepared.alternatives, seen.lowered))
            return false;
        if (!seen.namesFile) {
            try {
                seen.namesFile = fileName().matches(seen.lowered);
            } catch (const text::RegexError&) {
                seen.namesFile = false;
            }
        }
        return *seen.namesFile;
    }
    return false;
}

bool resolves(const MemoryTodo& todo, const TodoObservation& observation) {
    return resolves(prepare(todo), prepare(observation));
}

std::vector<std::optional<std::size_t>> firstResolutions(std::span<const MemoryTodo> todos,
                                                         std::span<const TodoObservation> observations) {
    std::vector<PreparedObservation> seen;
    seen.reserve(observations.size());
    for (const TodoObservation& observation : observations)
        seen.push_back(prepare(observation));
    std::vector<std::optional<std::size_t>> out(todos.size());
    for (std::size_t t = 0; t < todos.size(); ++t) {
        const PreparedTodo prepared = prepare(todos[t]);
        if (!prepared.canResolve)
            continue;
        for (std::size_t o = 0; o < seen.size(); ++o) {
            if (resolves(prepared, seen[o])) {
                out[t] = o;
                break;
            }
        }
    }
    return out;
}

std::vector<std::optional<std::size_t>> firstResolutions(std::span<const MemoryTodo> todos,
                                                         std::span<const MemoryHit> chunks) {
    std::vector<TodoObservation> observations;
    observations.reserve(chunks.size());
    for (const MemoryHit& chunk : chunks)
        observations.push_back(TodoObservation::of(chunk));
    return firstResolutions(todos, observations);
}

} // namespace TodoRules
} // namespace kivro
