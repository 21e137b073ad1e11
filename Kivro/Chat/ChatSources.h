#pragma once

#include "KivroCore/Support/Dates.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// What the chat and the routines read of features that live elsewhere (the focus timer, the to-dos,
// the digests, memory recall). The app fills a slot for each such feature it builds in; an empty slot gives
// the empty answer: no focus, no to-dos, no digest, no recalled items.
struct ChatSources {
    struct Focus {
        // A focus or rest phase counts down.
        bool counting = false;
        // ...and it is a focus phase.
        bool focusing = false;
        int completedToday = 0;
    };

    struct Todo {
        std::string title;
        bool maybe = false;
        std::optional<TimePoint> due;
        std::vector<std::string> people;
    };

    std::function<Focus()> focus;
    // The open to-dos in their list order.
    std::function<std::vector<Todo>()> openTodos;
    // The to-dos of status maybe.
    std::function<std::vector<Todo>()> maybeTodos;
    // The stored digest of a memory day ("2026-03-09") as "- " bullet lines; nothing without one.
    std::function<std::optional<std::string>(const std::string& dayKey)> digest;
    // The memory context of a question: up to 16 {"source", "text"} objects, possibly none. Calls
    // `done` once, on the GUI thread.
    std::function<void(const QString& question, const nlohmann::json& conversation,
                       std::function<void(nlohmann::json items)> done)>
        recall;

    Focus currentFocus() const { return focus ? focus() : Focus{}; }
    std::vector<Todo> currentOpenTodos() const { return openTodos ? openTodos() : std::vector<Todo>{}; }
    std::vector<Todo> currentMaybeTodos() const { return maybeTodos ? maybeTodos() : std::vector<Todo>{}; }
};

} // namespace kivro
