#include "Kivro/App/ChatPlug.h"

#include "Kivro/App/AppParts.h"
#include "Kivro/App/MemoryPlug.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Base/AIClient.h"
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
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryRecall.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/FrontApp.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace kivro {

namespace {

// The chat context of the moment: the calendar, the reminders, the agent sessions and the focus
// timer as they are now.
nlohmann::json chatContext(AppParts& parts) {
    ChatContext::Inputs in;
    in.now = dates::now();
    in.timeZone = dates::defaultTimeZoneId();
    in.events = parts.calendar().events();
    in.reminders = parts.reminders().open();
    in.sessions = parts.agentHub().tracker().sessions();
    in.focus = parts.chatSources().currentFocus();
    return ChatContext::build(in);
}

void tellPet(AppParts& parts, const MascotSignal& signal) {
    parts.pet().send(signal);
}

// Reached when first used, as the client is made on first use.
AIClient& aiClient(AppParts& parts) {
    return parts.ai();
}

std::vector<ChatSources::Todo> chatTodos(const std::vector<MemoryTodo>& todos) {
    std::vector<ChatSources::Todo> out;
    out.reserve(todos.size());
    for (const MemoryTodo& todo : todos)
        out.push_back({todo.title, todo.status == MemoryTodo::Status::maybe, todo.due, todo.people});
    return out;
}

} // namespace

void plugChat(AppParts& parts, QObject& owner) {
    Routines::Environment env;
    env.settings = &parts.settings();
    env.chat = &parts.chat();
    env.hud = &parts.hud();
    env.ai = [&parts]() -> AIClient& { return aiClient(parts); };
    env.screenLocked = [] { return Platform::screenLock().isLocked(); };
    env.pet = [&parts](const MascotSignal& signal) { tellPet(parts, signal); };
    env.sessions = [&parts] { return parts.agentHub().tracker().sessions(); };
    env.events = [&parts] { return parts.calendar().events(); };
    env.findPerson = [&parts](const std::string& name) -> std::optional<EntitySummary> {
        auto store = parts.memory().store();
        if (!store)
            return std::nullopt;
        try {
            return store->knowledge().findEntity(name, EntityType::person);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    env.context = [&parts] { return chatContext(parts); };
    env.sources = &parts.chatSources();
    QPointer<Routines> routines = new Routines(std::move(env), &owner);

    ChatModel::TurnEnvironment turn;
    turn.runBrief = [routines](BriefKind kind) {
        if (routines)
            routines->runBrief(kind);
    };
    turn.ai = [&parts]() -> AIClient& { return aiClient(parts); };
    turn.addReminder = [&parts](const Reminder& reminder) { return parts.reminders().add(reminder); };
    turn.context = [&parts] { return chatContext(parts); };
    turn.pet = [&parts](const MascotSignal& signal) { tellPet(parts, signal); };
    turn.sources = &parts.chatSources();
    parts.chat().setTurnEnvironment(std::move(turn));
    routines->start();
}

ChatPanel::DictationRoute chatDictationRoute(AppParts& parts) {
    return {[&parts] { return parts.dictation().redirectOwner.value_or(QString()); },
            [&parts](const QString& owner, std::function<void(const QString&)> route) {
                parts.dictation().setRedirect(owner, std::move(route));
            },
            [&parts] { parts.dictation().clearRedirect(QStringLiteral("chat")); }};
}

void fillMemoryChatSources(AppParts& parts, ChatSources& sources) {
    sources.openTodos = [&parts] { return chatTodos(parts.todos().open()); };
    sources.maybeTodos = [&parts] { return chatTodos(parts.todos().maybe()); };
    sources.digest = [&parts](const std::string& dayKey) { return parts.digests().text(dayKey); };
    sources.recall = [services = memoryRecallServices(parts)](const QString& question,
                                                              const nlohmann::json& conversation,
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
            services, question.toStdString(), turns, QCoreApplication::instance(),
            [done = std::move(done)](std::vector<RecallItem> items) { done(nlohmann::json(items)); });
    };
}

void addRoutinesSettings(SettingsPages& pages, Settings& settings) {
    pages.add(
        SettingsPlace::routines, QStringLiteral("Briefs and nudges"),
        [&settings](TrustPoll&, QWidget* parent) { return new RoutinesSettingsSection(settings, parent); });
}

} // namespace kivro
