#include "Kivro/Memory/MemoryChatSources.h"

#include "Kivro/Chat/ChatSources.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/MemoryRecall.h"
#include "Kivro/Memory/TodoCenter.h"

#include <QCoreApplication>

namespace kivro {

namespace {

std::vector<ChatSources::Todo> chatTodos(const std::vector<MemoryTodo>& todos) {
    std::vector<ChatSources::Todo> out;
    out.reserve(todos.size());
    for (const MemoryTodo& todo : todos)
        out.push_back({todo.title, todo.status == MemoryTodo::Status::maybe, todo.due, todo.people});
    return out;
}

} // namespace

void fillMemoryChatSources(ChatSources& sources) {
    sources.openTodos = [] { return chatTodos(TodoCenter::shared().open()); };
    sources.maybeTodos = [] { return chatTodos(TodoCenter::shared().maybe()); };
    sources.digest = [](const std::string& dayKey) { return DigestCenter::shared().text(dayKey); };
    sources.recall = [](const QString& question, const nlohmann::json& conversation,
                        std::function<void(nlohmann::json)> done) {
        std::vector<MemoryRecall::Turn> turns;
        for (const nlohmann::json& entry : conversation) {
            if (!entry.is_object())
                continue;
            MemoryRecall::Turn turn;
            for (const auto& [key, value] : entry.items())
                if (value.is_string())
                    turn[key] = value.get<std::string>();
            turns.push_back(std::move(turn));
        }
        MemoryRecall::items(
            question.toStdString(), turns, QCoreApplication::instance(),
            [done = std::move(done)](std::vector<RecallItem> items) { done(nlohmann::json(items)); });
    };
}

} // namespace kivro
