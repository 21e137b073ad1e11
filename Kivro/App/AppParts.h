#pragma once

#include "Kivro/Base/MicLevel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

class AIClient;
class AgentHub;
struct AppActions;
class CalendarModel;
class ChatModel;
struct ChatSources;
class ClipEncoderModule;
class ClipExport;
class ClipboardModel;
class Dictation;
class FileActions;
class DigestCenter;
class FocusTimer;
class HUDModel;
class KeepAwake;
class KivroKey;
class KnowledgeCenter;
class LyricsModel;
class MCPConnector;
class MediaController;
class MediaKeyTap;
class MemoryModel;
class MemoryNav;
class MemoryStore;
class MemoryWindow;
class NotchController;
class NotchRecorder;
class NotchStatus;
class Onboarding;
class PasteQueue;
class PetModel;
class PowerMonitor;
class QuickTools;
class ReminderStore;
class SaveNotices;
class SemanticIndex;
class Settings;
struct SettingsHooks;
class SettingsWindow;
class ShelfModel;
class SkinLibrary;
class SystemEvents;
class TodoCenter;
class TypingMonitor;
class Updater;

// The app's long-lived objects. Each is made on first use, with the others it needs, so the launch
// makes them in the order it always has; they go in the reverse order when the parts go, after
// the app that uses them. The composition root alone holds this and hands each feature its own.
class AppParts final {
public:
    // The settings are read from `settingsFile`, the user's own by default.
    explicit AppParts(std::filesystem::path settingsFile = defaultSettingsFile());
    ~AppParts();
    AppParts(const AppParts&) = delete;
    AppParts& operator=(const AppParts&) = delete;

    Settings& settings();
    HUDModel& hud();
    // The notch's notices of saves that failed, which every store that can fail reports to.
    SaveNotices& saveNotices();
    AppActions& actions();
    NotchStatus& notchStatus();
    SettingsHooks& settingsHooks();
    AIClient& ai();
    KivroKey& kivroKey();
    PasteQueue& pasteQueue();
    // True the first time `what` is asked on these parts: what the launch wires, it wires once,
    // however often its step runs.
    bool once(std::string_view what) { return m_done.emplace(what).second; }
    // The memory store while Memory is on; the model keeps it open after Memory is switched off,
    // and what reads it then rests.
    std::shared_ptr<MemoryStore> memoryStoreWhileOn();

    // The paste queue if a paste has made it, else null.
    PasteQueue* pasteQueueIfMade() const { return m_pasteQueue.get(); }

    NotchController& notch();
    PetModel& pet();
    TypingMonitor& typingMonitor();
    SkinLibrary& skins();
    PowerMonitor& powerMonitor();
    ClipEncoderModule& clipEncoders();
    ClipExport& clipExport();
    NotchRecorder& notchRecorder();
    FocusTimer& focusTimer();
    ShelfModel& shelf();
    FileActions& fileActions();
    ClipboardModel& clipboard();
    Dictation& dictation();

    MemoryModel& memory();
    MemoryNav& memoryNav();
    SemanticIndex& semanticIndex();
    KnowledgeCenter& knowledge();
    DigestCenter& digests();
    TodoCenter& todos();

    ChatModel& chat();
    ChatSources& chatSources();
    ReminderStore& reminders();
    CalendarModel& calendar();

    KeepAwake& keepAwake();
    MediaKeyTap& mediaKeyTap();
    SystemEvents& systemEvents();
    LyricsModel& lyrics();
    MediaController& media();
    QuickTools& quickTools();

    MCPConnector& mcpConnector();
    AgentHub& agentHub();
    Updater& updater();

    // The app's windows: each holder makes its window on show and lets it go when it closes.
    SettingsWindow& settingsWindow();
    MemoryWindow& memoryWindow();
    Onboarding& welcomeTour();

private:
    static std::filesystem::path defaultSettingsFile();
    template <class T, class Make> T& part(std::unique_ptr<T>& slot, Make make);

    // How to let go of each part made, in the order they were made.
    std::vector<std::function<void()>> m_made;
    std::filesystem::path m_settingsFile;
    std::set<std::string, std::less<>> m_done;
    // Written by dictation, read by the pet; outlives both.
    MicLevel m_micLevel;

    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<HUDModel> m_hud;
    std::unique_ptr<SaveNotices> m_saveNotices;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<NotchStatus> m_notchStatus;
    std::unique_ptr<SettingsHooks> m_settingsHooks;
    std::unique_ptr<AIClient> m_ai;
    std::unique_ptr<KivroKey> m_kivroKey;
    std::unique_ptr<PasteQueue> m_pasteQueue;
    std::unique_ptr<NotchController> m_notch;
    std::unique_ptr<PetModel> m_pet;
    std::unique_ptr<TypingMonitor> m_typingMonitor;
    std::unique_ptr<SkinLibrary> m_skins;
    std::unique_ptr<PowerMonitor> m_powerMonitor;
    std::unique_ptr<ClipEncoderModule> m_clipEncoders;
    std::unique_ptr<ClipExport> m_clipExport;
    std::unique_ptr<NotchRecorder> m_notchRecorder;
    std::unique_ptr<FocusTimer> m_focusTimer;
    std::unique_ptr<ShelfModel> m_shelf;
    std::unique_ptr<FileActions> m_fileActions;
    std::unique_ptr<ClipboardModel> m_clipboard;
    std::unique_ptr<Dictation> m_dictation;
    std::unique_ptr<MemoryModel> m_memory;
    std::unique_ptr<MemoryNav> m_memoryNav;
    std::unique_ptr<SemanticIndex> m_semanticIndex;
    std::unique_ptr<KnowledgeCenter> m_knowledge;
    std::unique_ptr<DigestCenter> m_digests;
    std::unique_ptr<TodoCenter> m_todos;
    std::unique_ptr<ChatModel> m_chat;
    std::unique_ptr<ChatSources> m_chatSources;
    std::unique_ptr<ReminderStore> m_reminders;
    std::unique_ptr<CalendarModel> m_calendar;
    std::unique_ptr<KeepAwake> m_keepAwake;
    std::unique_ptr<MediaKeyTap> m_mediaKeyTap;
    std::unique_ptr<SystemEvents> m_systemEvents;
    std::unique_ptr<LyricsModel> m_lyrics;
    std::unique_ptr<MediaController> m_media;
    std::unique_ptr<QuickTools> m_quickTools;
    std::unique_ptr<MCPConnector> m_mcpConnector;
    std::unique_ptr<AgentHub> m_agentHub;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<MemoryWindow> m_memoryWindow;
    std::unique_ptr<Onboarding> m_welcomeTour;
};

} // namespace kivro
