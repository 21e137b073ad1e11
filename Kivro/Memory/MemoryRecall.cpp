#include "Kivro/Memory/MemoryRecall.h"

#include "Kivro/Base/AIClient.h"

#include "KivroCore/Memory/DayParts.h"

#include <QLoggingCategory>

#include <chrono>
#include <exception>

namespace kivro::MemoryRecall {

namespace {

Q_LOGGING_CATEGORY(lcRecall, "com.nelu.kivro.recall")

using Json = nlohmann::json;
using Seconds = std::chrono::duration<double>;

constexpr const char* kMemoryOffNote =
    "Memory is off, so Kivro has no record of what was on screen. It can be turned on in Settings, Memory.";

Context contextNow(const Services& s) {
    Context context{s.now(),
                    RecallFormat(s.calendar(), s.locale),
                    s.pausedUntil ? s.pausedUntil() : std::nullopt,
                    s.openTodos ? s.openTodos() : std::vector<MemoryTodo>{},
                    s.digestText,
                    s.meaningSearch};
    return context;
}

std::vector<std::string> names(MemoryStore& store, EntityType type, int limit) {
    std::vector<std::string> out;
    try {
        for (const EntitySummary& entity : store.knowledge().entities(type, "", false, limit))
            out.push_back(entity.name);
    } catch (const std::exception& e) {
        qCDebug(lcRecall) << "entity names unreadable:" << e.what();
    }
    return out;
}

Json planBody(const std::string& question, const std::vector<Turn>& conversation,
              const std::shared_ptr<MemoryStore>& store, const Services& s) {
    TimePoint now = s.now();
    RecallFormat format(s.calendar(), s.locale);
    std::vector<StoreRecall::Place> places;
    if (store) {
        try {
            places = store->recall().recentPlaces(now - Seconds(1'209'600), 400);
        } catch (const std::exception& e) {
            qCDebug(lcRecall) << "recent places unreadable:" << e.what();
        }
    }
    std::vector<std::pair<std::string, int>> apps, sites, chats;
    for (const StoreRecall::Place& place : places) {
        apps.emplace_back(place.app, place.segments);
        if (place.domain)
            sites.emplace_back(*place.domain, place.segments);
        if (place.chat)
            chats.emplace_back(*place.chat, place.segments);
    }
    Json turns = Json::array();
    std::size_t first = conversation.size() > 4 ? conversation.size() - 4 : 0;
    for (std::size_t i = first; i < conversation.size(); ++i)
        turns.push_back(Json(conversation[i]));
    Json body = {{"question", question},
                 {"conversation", std::move(turns)},
                 {"today", DayParts::dayKey(now, format.calendar())},
                 {"weekday", format.weekday(now)},
                 {"time", format.hourMinute(now)},
                 {"apps", top(apps, 40)},
                 {"sites", top(sites, 40)},
                 {"chats", top(chats, 60)}};
    if (store) {
        std::vector<std::string> people = names(*store, EntityType::person, 50);
        std::vector<std::string> projects = names(*store, EntityType::project, 10);
        people.insert(people.end(), projects.begin(), projects.end());
        body["people"] = people;
    }
    return body;
}

} // namespace

std::vector<RecallItem> heuristicItems(const Services& s, const std::string& question) {
    std::shared_ptr<MemoryStore> store = s.store();
    if (!store)
        return {};
    Context context = contextNow(s);
    Plan plan = heuristicPlan(question, context.now, context.format.calendar());
    return run(plan, question, *store, context);
}

void items(const Services& s, const std::string& question, const std::vector<Turn>& conversation,
           QObject* context, std::function<void(std::vector<RecallItem>)> done) {
    // The store is held for the whole call, so a plan still runs on it when Memory goes off meanwhile.
    std::shared_ptr<MemoryStore> store = s.memoryEnabled() ? s.store() : nullptr;
    Json body = planBody(question, conversation, store, s);
    s.client().json(QStringLiteral("/v1/plan"), body, context,
                    [s, question, store, done = std::move(done)](AIClient::Result<Json> answer) {
                        if (!answer) {
                            qCDebug(lcRecall).noquote() << "planning failed:" << answer.error().description();
                            done(store ? heuristicItems(s, question) : std::vector<RecallItem>{});
                            return;
                        }
                        Plan plan(*answer);
                        if (!plan.needsMemory) {
                            done({});
                            return;
                        }
                        if (!store) {
                            done({RecallItem{"Memory note", kMemoryOffNote}});
                            return;
                        }
                        done(run(plan, question, *store, contextNow(s)));
                    });
}

} // namespace kivro::MemoryRecall
