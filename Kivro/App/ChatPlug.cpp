#include "Kivro/App/ChatPlug.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Chat/ChatContext.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ChatSources.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Chat/Routines.h"
#include "Kivro/Chat/RoutinesSettingsSection.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryRecall.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/FrontApp.h"
#include "KivroCore/Memory/MemoryStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace kivro {

namespace {

// The chat context of the moment: the calendar, the reminders, the agent sessions and the focus
// timer as they are now.
nlohmann::json chatContext() {
    ChatContext::Inputs in;
    in.now = dates::now();
    in.timeZone = dates::defaultTimeZoneId();
    in.events = CalendarModel::shared().events();
    in.reminders = ReminderStore::shared().open();
    in.sessions = AgentHub::shared().tracker().sessions();
    in.focus = ChatSources::shared().currentFocus();
    return ChatContext::build(in);
}

void tellPet(const MascotSignal& signal) {
    PetModel::shared().send(signal);
}

std::vector<ChatSources::Todo> chatTodos(const std::vector<MemoryTodo>& todos) {
    std::vector<ChatSources::Todo> out;
    out.reserve(todos.size());
    for (const MemoryTodo& todo : todos)
        out.push_back({todo.title, todo.status == MemoryTodo::Status::maybe, todo.due, todo.people});
    return out;
}

} // namespace

void plugChat(QObject& owner) {
    Routines::Environment env;
    env.settings = &Settings::shared();
    env.chat = &ChatModel::shared();
    env.hud = &HUDModel::shared();
    env.screenLocked = [] { return Platform::screenLock().isLocked(); };
    env.pet = tellPet;
    env.sessions = [] { return AgentHub::shared().tracker().sessions(); };
    env.events = [] { return CalendarModel::shared().events(); };
    env.findPerson = [](const std::string& name) -> std::optional<EntitySummary> {
        auto store = MemoryModel::shared().store();
        if (!store)
            return std::nullopt;
        try {
            return store->knowledge().findEntity(name, EntityType::person);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    env.context = chatContext;
    env.sources = &ChatSources::shared();
    QPointer<Routines> routines = new Routines(std::move(env), &owner);

    ChatModel::TurnEnvironment turn;
    turn.runBrief = [routines](BriefKind kind) {
        if (routines)
            routines->runBrief(kind);
    };
    turn.context = chatContext;
    turn.pet = tellPet;
    ChatModel::shared().setTurnEnvironment(std::move(turn));
    routines->start();
}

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

void addRoutinesSettings(SettingsPages& pages, Settings& settings) {
    pages.add(
        SettingsPlace::routines, QStringLiteral("Briefs and nudges"),
        [&settings](TrustPoll&, QWidget* parent) { return new RoutinesSettingsSection(settings, parent); });
}

} // namespace kivro
