#pragma once

#include "KivroCore/Memory/Recall/RecallRun.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

class AIClient;

// The memory context of a chat question. GUI thread only.
namespace MemoryRecall {

// One earlier turn of the conversation: "role" and "content".
using Turn = std::map<std::string, std::string>;

// What recall reads of the running app.
struct Services {
    std::function<bool()> memoryEnabled;
    std::function<std::shared_ptr<MemoryStore>()> store;
    std::function<AIClient&()> client;
    std::function<TimePoint()> now;
    std::function<Calendar()> calendar;
    // An ICU locale id; empty means the user's.
    std::string locale;
    std::function<std::optional<TimePoint>()> pausedUntil;
    std::function<std::vector<MemoryTodo>()> openTodos;
    std::function<std::optional<std::string>(const std::string& day)> digestText;
    std::function<std::vector<MemoryHit>(std::string_view query, int limit)> meaningSearch;
};

// Plans the question through the AI service ("/v1/plan") and runs the plan against memory; when
// planning fails and Memory is on, keyword rules stand in for the planner. Never fails: `done`
// gets the items, possibly none, on the GUI thread, unless `context` has gone away.
void items(const Services& services, const std::string& question, const std::vector<Turn>& conversation,
           QObject* context, std::function<void(std::vector<RecallItem>)> done);

// The context keyword rules find for the question; empty without a store.
std::vector<RecallItem> heuristicItems(const Services& services, const std::string& question);

} // namespace MemoryRecall
} // namespace kivro
