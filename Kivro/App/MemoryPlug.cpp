#include "Kivro/App/MemoryPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemorySettingsSection.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/SemanticIndex.h"
#include "Kivro/Memory/TodoCard.h"
#include "Kivro/Memory/TodoCenter.h"

namespace kivro {

MemoryView::Parts memoryWindowParts(AppParts& parts) {
    MemoryModel& memory = parts.memory();
    HUDModel& hud = parts.hud();
    return {.settings = parts.settings(),
            .nav = parts.memoryNav(),
            .actions = parts.actions(),
            .hud = hud,
            .todos = parts.todos(),
            .knowledge = parts.knowledge(),
            .digests = parts.digests(),
            .store = [&memory] { return memory.store(); },
            .search = SearchPane::Services::app(memory, parts.semanticIndex()),
            .timeline = TimelineServices::app(memory, hud)};
}

void plugMemoryViews(AppParts& parts) {
    AppActions& actions = parts.actions();
    actions.showMemory = [&parts] { parts.memoryWindow().show(MemorySection::todos); };
    actions.todoCard = [&parts](QWidget* parent) -> QWidget* {
        return new TodoCard(
            parts.todos(), [&parts] { parts.actions().showMemory(); }, parent);
    };
}

MemoryRecall::Services memoryRecallServices(AppParts& parts) {
    MemoryRecall::Services s;
    s.memoryEnabled = [&parts] { return parts.settings().value(Keys::memoryEnabled); };
    s.store = [&parts] { return parts.memoryStoreWhileOn(); };
    s.client = [&parts]() -> AIClient& { return parts.ai(); };
    s.now = [] { return dates::now(); };
    s.calendar = [] { return Calendar::current(); };
    s.pausedUntil = [&parts] { return parts.memory().pausedUntil(); };
    s.openTodos = [&parts] { return parts.todos().open(); };
    s.digestText = [&parts](const std::string& day) { return parts.digests().text(day); };
    s.meaningSearch = [&parts](std::string_view query, int limit) {
        return parts.semanticIndex().search(query, limit);
    };
    return s;
}

void addMemorySettings(AppParts& parts, SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::memory, QStringLiteral("Memory (beta)"),
              [&parts, &settings](TrustPoll&, QWidget* parent) {
                  return new MemorySettingsSection(
                      parts.memory(), settings, MemorySettingsSection::Clock{},
                      [&parts] { parts.actions().showMemory(); }, parent);
              });
}

} // namespace kivro
