#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/App/Features.h"
#include "Kivro/App/MemoryPlug.h"
#include "Kivro/App/WelcomePlug.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SaveNotices.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ChatSources.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MediaController.h"
#include "Kivro/Media/MediaKeyTap.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Media/SystemEvents.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/SemanticIndex.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PowerMonitor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"
#include "Kivro/Platform/AudioRecorder.h"
#include "Kivro/Platform/KeyStore.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/SpeechEngine.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Updater.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shell/NotchController.h"
#include "Kivro/Shell/NotchEnvironment.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Memory/Recall/SentenceEmbedder.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/SettingsStore.h"

namespace kivro {

namespace {

// Tells `notices` how the saves of `store`, named `name`, go.
template <class Store> void reportSaves(Store& store, SaveNotices& notices, const QString& name) {
    QObject::connect(&store, &Store::saveFailed, &notices,
                     [&notices, name](const SaveFailure& failure) { notices.failed(name, failure); });
    if constexpr (requires { &Store::saved; })
        QObject::connect(&store, &Store::saved, &notices, [&notices, name] { notices.saved(name); });
}

} // namespace

AppParts::AppParts(std::filesystem::path settingsFile) : m_settingsFile(std::move(settingsFile)) {}

std::filesystem::path AppParts::defaultSettingsFile() {
    return SettingsStore::fileIn(Platform::productPaths().configFolder());
}

AppParts::~AppParts() {
    // An open window shows parts made after its holder; it goes before any of them.
    m_welcomeTour.reset();
    m_memoryWindow.reset();
    m_settingsWindow.reset();
    for (auto let = m_made.rbegin(); let != m_made.rend(); ++let)
        (*let)();
}

template <class T, class Make> T& AppParts::part(std::unique_ptr<T>& slot, Make make) {
    if (!slot) {
        slot = make();
        m_made.push_back([&slot] { slot.reset(); });
    }
    return *slot;
}

Settings& AppParts::settings() {
    return part(m_settings, [this] {
        auto made = std::make_unique<Settings>(m_settingsFile);
        SaveNotices& notices = saveNotices();
        QObject::connect(made.get(), &Settings::saveFailed, &notices, [&notices](const SaveFailure& failure) {
            notices.failed(QStringLiteral("settings"), failure);
        });
        QObject::connect(made.get(), &Settings::changed, &notices,
                         [&notices] { notices.saved(QStringLiteral("settings")); });
        return made;
    });
}

HUDModel& AppParts::hud() {
    return part(m_hud, [] { return std::make_unique<HUDModel>(); });
}

SaveNotices& AppParts::saveNotices() {
    return part(m_saveNotices, [this] { return std::make_unique<SaveNotices>(hud()); });
}

AppActions& AppParts::actions() {
    return part(m_actions, [] { return std::make_unique<AppActions>(); });
}

NotchStatus& AppParts::notchStatus() {
    return part(m_notchStatus, [] { return std::make_unique<NotchStatus>(); });
}

SettingsHooks& AppParts::settingsHooks() {
    return part(m_settingsHooks, [] { return std::make_unique<SettingsHooks>(); });
}

AIClient& AppParts::ai() {
    return part(m_ai, [this] {
        return std::make_unique<AIClient>(settings(), Platform::keyStore(), AIClient::logURL());
    });
}

KivroKey& AppParts::kivroKey() {
    return part(m_kivroKey, [this] { return std::make_unique<KivroKey>(settings(), actions(), hud()); });
}

PasteQueue& AppParts::pasteQueue() {
    return part(m_pasteQueue, [] { return std::make_unique<PasteQueue>(); });
}

NotchController& AppParts::notch() {
    return part(m_notch, [this] {
        return std::make_unique<NotchController>(
            NotchEnvironment{settings(), hud(), notchStatus(), actions()});
    });
}

PetModel& AppParts::pet() {
    return part(m_pet, [this] {
        auto made = std::make_unique<PetModel>(settings(), hud());
        made->setMicLevel(&m_micLevel);
        return made;
    });
}

TypingMonitor& AppParts::typingMonitor() {
    return part(m_typingMonitor, [this] { return std::make_unique<TypingMonitor>(settings(), pet()); });
}

SkinLibrary& AppParts::skins() {
    return part(m_skins,
                [this] { return std::make_unique<SkinLibrary>(SkinLibrary::defaultFolder(), pet(), hud()); });
}

PowerMonitor& AppParts::powerMonitor() {
    return part(m_powerMonitor, [this] { return std::make_unique<PowerMonitor>(pet(), hud()); });
}

ClipEncoderModule& AppParts::clipEncoders() {
    return part(m_clipEncoders, [] { return std::make_unique<ClipEncoderModule>(); });
}

ClipExport& AppParts::clipExport() {
    return part(m_clipExport,
                [this] { return std::make_unique<ClipExport>(pet(), skins(), clipEncoders(), hud()); });
}

NotchRecorder& AppParts::notchRecorder() {
    return part(m_notchRecorder,
                [this] { return std::make_unique<NotchRecorder>(pet(), clipEncoders(), hud()); });
}

FocusTimer& AppParts::focusTimer() {
    return part(m_focusTimer,
                [this] { return std::make_unique<FocusTimer>(settings(), hud(), notchStatus()); });
}

ShelfModel& AppParts::shelf() {
    return part(m_shelf,
                [this] { return std::make_unique<ShelfModel>(settings(), notchStatus(), hud(), actions()); });
}

FileActions& AppParts::fileActions() {
    return part(m_fileActions, [this] { return std::make_unique<FileActions>(hud(), shelf()); });
}

ClipboardModel& AppParts::clipboard() {
    return part(m_clipboard, [this] {
        auto made = std::make_unique<ClipboardModel>(
            settings(), hud(), Platform::systemClipboard(),
            ClipboardStore::directoryIn(Platform::productPaths().productFolder()));
        reportSaves(*made, saveNotices(), QStringLiteral("clipboard"));
        return made;
    });
}

Dictation& AppParts::dictation() {
    return part(m_dictation, [this] {
        auto made = std::make_unique<Dictation>(
            settings(), hud(), Platform::speechEngines(), Platform::audioRecorder(),
            [this]() -> AIClient& { return ai(); }, [this]() -> PasteQueue& { return pasteQueue(); });
        made->setMicLevel(&m_micLevel);
        return made;
    });
}

std::shared_ptr<MemoryStore> AppParts::memoryStoreWhileOn() {
    if (!settings().value(Keys::memoryEnabled))
        return nullptr;
    return memory().store();
}

MemoryModel& AppParts::memory() {
    return part(m_memory, [this] {
        auto made = std::make_unique<MemoryModel>(settings(), hud(), notchStatus());
        reportSaves(*made, saveNotices(), QStringLiteral("memory"));
        return made;
    });
}

MemoryNav& AppParts::memoryNav() {
    return part(m_memoryNav, [] { return std::make_unique<MemoryNav>(); });
}

SemanticIndex& AppParts::semanticIndex() {
    return part(m_semanticIndex, [this] {
        return std::make_unique<SemanticIndex>(
            SemanticIndex::Source{[this] { return memory().isCapturing(); },
                                  [this] { return memory().store(); }},
            SentenceEmbedder::standard());
    });
}

KnowledgeCenter& AppParts::knowledge() {
    return part(m_knowledge, [this] {
        return std::make_unique<KnowledgeCenter>(
            KnowledgeCenter::Environment{[this] { return memoryStoreWhileOn(); },
                                         [this] { return memory().myNames(); }, [] { return dates::now(); }});
    });
}

DigestCenter& AppParts::digests() {
    return part(m_digests, [this] {
        return std::make_unique<DigestCenter>(DigestCenter::Services{
            &settings(),
            [this] { return memoryStoreWhileOn(); },
            [this] { return memory().isCapturing(); },
            [this]() -> AIClient& { return ai(); },
            [] { return dates::now(); },
            [] { return Calendar::current(); },
            [] { return AIClient::locale().toStdString(); },
        });
    });
}

TodoCenter& AppParts::todos() {
    return part(m_todos, [this] {
        TodoCenter::Environment environment;
        environment.store = [this] { return memoryStoreWhileOn(); };
        environment.isCapturing = [this] { return memory().isCapturing(); };
        environment.now = dates::now;
        environment.calendar = Calendar::current;
        environment.hud = &hud();
        return std::make_unique<TodoCenter>(settings(), ai(), std::move(environment));
    });
}

ChatModel& AppParts::chat() {
    return part(m_chat, [] { return std::make_unique<ChatModel>(); });
}

ChatSources& AppParts::chatSources() {
    return part(m_chatSources, [] { return std::make_unique<ChatSources>(); });
}

ReminderStore& AppParts::reminders() {
    return part(m_reminders, [this] {
        ReminderStore::Environment env;
        env.file = ReminderStore::defaultFile();
        env.firedNote = ReminderStore::defaultFiredNote();
        env.hud = &hud();
        env.chat = &chat();
        auto made = std::make_unique<ReminderStore>(std::move(env));
        reportSaves(*made, saveNotices(), QStringLiteral("reminders"));
        return made;
    });
}

CalendarModel& AppParts::calendar() {
    return part(m_calendar, [this] {
        CalendarModel::Environment env;
        env.folder = Platform::productPaths().productFolder() / "Calendars";
        env.settings = &settings();
        env.hud = &hud();
        return std::make_unique<CalendarModel>(std::move(env));
    });
}

KeepAwake& AppParts::keepAwake() {
    return part(m_keepAwake, [this] { return std::make_unique<KeepAwake>(notchStatus()); });
}

MediaKeyTap& AppParts::mediaKeyTap() {
    return part(m_mediaKeyTap, [this] { return std::make_unique<MediaKeyTap>(hud()); });
}

SystemEvents& AppParts::systemEvents() {
    return part(m_systemEvents, [this] { return std::make_unique<SystemEvents>(settings(), hud()); });
}

LyricsModel& AppParts::lyrics() {
    return part(m_lyrics, [this] { return std::make_unique<LyricsModel>(settings()); });
}

MediaController& AppParts::media() {
    return part(m_media,
                [this] { return std::make_unique<MediaController>(settings(), lyrics(), notchStatus()); });
}

QuickTools& AppParts::quickTools() {
    return part(m_quickTools, [this] {
        auto tools = std::make_unique<QuickTools>(settings(), hud());
        tools->setNotch(&notch());
        tools->setCopyText([this](const QString& image, std::function<void()> finished) {
            fileActions().copyText({QUrl::fromLocalFile(image)}, std::move(finished));
        });
        return tools;
    });
}

MCPConnector& AppParts::mcpConnector() {
    return part(m_mcpConnector,
                [this] { return std::make_unique<MCPConnector>(settings(), MCPConnector::Links::real()); });
}

AgentHub& AppParts::agentHub() {
    return part(m_agentHub, [this] {
        AgentHub::Surroundings surroundings = AgentHub::defaultSurroundings();
        surroundings.linkAIApps = [this] { mcpConnector().launch(); };
        return std::make_unique<AgentHub>(settings(), hud(), notchStatus(), AgentHub::socketPath(),
                                          std::move(surroundings));
    });
}

Updater& AppParts::updater() {
    return part(m_updater, [this] { return std::make_unique<Updater>(settings(), Updater::builtInKey()); });
}

SettingsWindow& AppParts::settingsWindow() {
    return part(m_settingsWindow, [this] {
        SettingsPages pages;
        Features::addSettingsPages(*this, pages);
        return std::make_unique<SettingsWindow>(
            SettingsEnvironment{settings(), settingsHooks(), [this]() -> Updater& { return updater(); },
                                [this] {
                                    if (actions().showWelcomeTour)
                                        actions().showWelcomeTour();
                                }},
            std::move(pages));
    });
}

MemoryWindow& AppParts::memoryWindow() {
    return part(m_memoryWindow, [this] {
        return std::make_unique<MemoryWindow>([this] { return memoryWindowParts(*this); });
    });
}

Onboarding& AppParts::welcomeTour() {
    return part(m_welcomeTour, [this] {
        return std::make_unique<Onboarding>(settings(), settingsHooks(), welcomeParts(*this),
                                            [this]() -> NotchHost& { return notch(); });
    });
}

} // namespace kivro
