#pragma once

#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Recall/RecallFormat.h"
#include "KivroCore/Memory/Recall/RecallPlan.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

class MemoryStore;

namespace MemoryRecall {

// What plan execution reads besides the store, taken once on the GUI thread.
struct Context {
    TimePoint now;
    RecallFormat format;
    // When the user paused capture, the end of the pause.
    std::optional<TimePoint> pausedUntil;
    // The open to-dos in the order the to-do list keeps them.
    std::vector<MemoryTodo> openTodos;
    // A day's digest as text, or nothing.
    std::function<std::optional<std::string>(const std::string& day)> digestText;
    // Search by meaning, best first; empty when it cannot run.
    std::function<std::vector<MemoryHit>(std::string_view query, int limit)> meaningSearch;
};

// Runs a plan against the store and gives the memory context, most important first. Never
// fails: a failed read counts as an empty answer.
std::vector<RecallItem> run(const Plan& plan, std::string_view question, MemoryStore& store,
                            const Context& context);

// The plan keyword rules make of a question when the planner cannot be asked.
Plan heuristicPlan(std::string_view question, TimePoint now, const Calendar& calendar);

} // namespace MemoryRecall
} // namespace kivro
