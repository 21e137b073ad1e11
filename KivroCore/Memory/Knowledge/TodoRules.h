#pragma once

#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// How eagerly the user wants to-dos suggested (the setting "todoSensitivity").
enum class TodoSensitivity { conservative, balanced, eager };

std::string_view toString(TodoSensitivity sensitivity);
std::optional<TodoSensitivity> todoSensitivityFromString(std::string_view raw);
inline constexpr TodoSensitivity allTodoSensitivities[] = {TodoSensitivity::conservative,
                                                           TodoSensitivity::balanced, TodoSensitivity::eager};

// One captured text as the tick-off sees it.
struct TodoObservation {
    std::string text;
    std::optional<std::string> domain;
    std::optional<std::string> chat;
    bool fromMe = false;
    std::string kind; // "message" from a chat, otherwise "text"
    bool operator==(const TodoObservation&) const = default;

    // A stored chunk as the tick-off sees it.
    static TodoObservation of(const MemoryHit& chunk);
};

// The pure rules of to-dos: display order, duplicates, first status, staleness and whether a
// captured text shows a to-do done.
namespace TodoRules {

const std::set<std::string, std::less<>>& stopWords();

// Due ones first (earlier first, a due date without a time from its start in `calendar`), then
// confirmed, then more confident; ties keep their order.
std::vector<MemoryTodo> sorted(std::vector<MemoryTodo> todos, const Calendar& calendar);
// Lower-cased pieces between non-alphanumeric characters, longer than 2 characters and not stop
// words, in text order.
std::vector<std::string> words(std::string_view text);
// The first 6 significant words of the title, then the lower-cased people in ascending order.
std::string dedupeKey(std::string_view title, std::span<const std::string> people);
// Nothing: the to-do is not worth keeping.
std::optional<MemoryTodo::Status> initialStatus(double confidence, TodoSensitivity sensitivity);
bool isDuplicate(const MemoryTodo& candidate, const MemoryTodo& existing);
// Unseen for over a week and not due later than now (a due date without a time is due from its
// start in `calendar`).
bool isStale(const MemoryTodo& todo, TimePoint now, const Calendar& calendar);
bool resolves(const MemoryTodo& todo, const TodoObservation& observation);

// One lower-cased alternative of a done signal with its search table, made once. Never moves, so
// the table's view of the text stays valid.
struct Alternative {
    explicit Alternative(std::string phrase)
        : text(std::move(phrase)), searcher(text.data(), text.data() + text.size()) {}
    Alternative(const Alternative&) = delete;
    Alternative& operator=(const Alternative&) = delete;
    bool occursIn(std::string_view haystack) const {
        return searcher(haystack.data(), haystack.data() + haystack.size()).first !=
               haystack.data() + haystack.size();
    }
    const std::string text;
    const std::boyer_moore_horspool_searcher<const char*> searcher;
};

// The done test with the work that does not depend on the other side done once: a to-do's
// alternatives are split once, an observation's text lower-cased once and searched for a file
// name at most once, however many pairs they meet in.
struct PreparedTodo {
    const MemoryTodo* todo = nullptr;
    bool canResolve = false; // open, with a done signal that is not "none"
    std::vector<std::unique_ptr<const Alternative>> alternatives;
    std::vector<std::string> foldedPeople;
};
struct PreparedObservation {
    const TodoObservation* observation = nullptr;
    std::string lowered;
    std::optional<std::string> foldedChat;
    mutable std::optional<bool> namesFile;
};
PreparedTodo prepare(const MemoryTodo& todo);
PreparedObservation prepare(const TodoObservation& observation);
bool resolves(const PreparedTodo& todo, const PreparedObservation& observation);

// For each to-do, the index of the first observation (in the given order) that shows it done.
std::vector<std::optional<std::size_t>> firstResolutions(std::span<const MemoryTodo> todos,
                                                         std::span<const TodoObservation> observations);
// The same over stored chunks, oldest first.
std::vector<std::optional<std::size_t>> firstResolutions(std::span<const MemoryTodo> todos,
                                                         std::span<const MemoryHit> chunks);

} // namespace TodoRules
} // namespace kivro
