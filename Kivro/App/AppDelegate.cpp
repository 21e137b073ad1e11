#include "Kivro/App/AppDelegate.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/App/CalendarPlug.h"
#include "Kivro/App/ChatPlug.h"
#include "Kivro/App/CommandLine.h"
#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/App/MCPPlug.h"
#include "Kivro/App/ShelfPlug.h"
#include "Kivro/App/ShellPlug.h"
#include "Kivro/App/SignalBridge.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/ShortcutAction.h"
#include "Kivro/Chat/ChatPanel.h"
#include "Kivro/Chat/ChatSources.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MediaController.h"
#include "Kivro/Media/MediaKeyTap.h"
#include "Kivro/Media/NowPlayingCard.h"
#include "Kivro/Media/SystemEvents.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/SemanticIndex.h"
#include "Kivro/Memory/TodoCard.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PowerMonitor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"
#include "Kivro/Settings/RemoteFlags.h"
#include "Kivro/Settings/Updater.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shell/NotchController.h"
#include "KivroCore/Clipboard/ClipboardStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <csignal>

namespace kivro {

Q_LOGGING_CATEGORY(lcShell, "com.nelu.kivro.shell")

namespace {
// The notch's status icons follow keep-awake.
void wireKeepAwake() {
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    KeepAwake& awake = KeepAwake::shared();
    QObject::connect(&awake, &KeepAwake::isOnChanged, &NotchStatus::shared(), &NotchStatus::setKeepAwake);
    NotchStatus::shared().setKeepAwake(awake.isOn());
}

// The collapsed notch's status wing tells of a coding agent waiting for the user and of the
// sessions at work.
void showAgentsInTheNotch(AgentHub& hub) {
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    auto show = [&hub] {
        NotchStatus& status = NotchStatus::shared();
        status.setAgentsWaiting(hub.anyWaiting());
        status.setAgentsWorking(
            static_cast<int>(std::ranges::count_if(hub.tracker().sessions(), &AgentSession::isWorking)));
    };
    QObject::connect(&hub, &AgentHub::trackerChanged, &NotchStatus::shared(), show);
    QObject::connect(&hub, &AgentHub::pendingChanged, &NotchStatus::shared(), show);
    show();
}

// ... and of Memory recording the screen's text.
void showCaptureInTheNotch(MemoryModel& memory) {
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    auto show = [&memory] { NotchStatus::shared().setCapturing(memory.isCapturing()); };
    QObject::connect(&memory, &MemoryModel::isCapturingChanged, &NotchStatus::shared(), show);
    show();
}
} // namespace

AppDelegate::AppDelegate(QStringList arguments, Settings& settings, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_settings(settings),
      m_exit([](int status) { QCoreApplication::exit(status); }) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::record(const QString& name) {
    qCDebug(lcShell).noquote() << name;
    emit stepRan(name);
}

void AppDelegate::setUpSignals() {
    // Caught through a self-pipe, never ignored: an ignored signal would be inherited by every
    // child process, which then could not be stopped.
    m_signals = std::make_unique<SignalBridge>(std::initializer_list<int>{SIGTERM, SIGINT});
    connect(m_signals.get(), &SignalBridge::received, this, &AppDelegate::onSignal);
}

void AppDelegate::applicationDidFinishLaunching() {
    record("launch:signals");
    setUpSignals();
    for (Step& step : launchSteps()) {
        record("launch:" + step.name);
        step.run();
    }
    record("launch:done");
}

void AppDelegate::registerHotKey(const KeyChord& chord, std::uint32_t id, std::function<void()> action) {
    if (const ShortcutAction* known = ShortcutAction::find(id))
        Platform::hotKeys().describe(id, known->nameText(), known->titleText());
    // A chord another program holds is simply absent; the launch goes on.
    if (auto hotKey = HotKey::create(chord, id, std::move(action)))
        m_hotKeys.push_back(std::move(hotKey));
    else
        qCInfo(lcShell) << "hot key" << id << "cannot be had in this session";
}

void AppDelegate::runShortcutAction(std::uint32_t id) {
    if (const ShortcutAction* known = ShortcutAction::find(id))
        qCDebug(lcShell).noquote() << QStringLiteral("action:") + known->nameText();
    const AppActions& actions = AppActions::shared();
    switch (id) {
    case 1:
        NotchController::shared().open(NotchTab::clipboard, true);
        break;
    case 2:
        if (actions.runWriteAction)
            actions.runWriteAction();
        break;
    case 3:
        // No key is held down here: dictation runs hands-free until the action comes again.
        if (actions.dictationIsRecording && actions.dictationIsRecording()) {
            if (actions.finishDictation)
                actions.finishDictation();
        } else {
            KivroKey::startDictation(true);
        }
        break;
    case 4:
        if (actions.beginEditSession)
            actions.beginEditSession();
        break;
    default:
        break;
    }
}

bool AppDelegate::runShortcutAction(const QString& name) {
    const ShortcutAction* action = ShortcutAction::find(name);
    if (!action)
        return false;
    runShortcutAction(action->id);
    return true;
}

std::vector<AppDelegate::Step> AppDelegate::launchSteps() {
    std::vector<Step> steps;
    // A crash or a kill mid-write leaves temp files, and clipboard images no entry names; they may
    // hold the user's text, so they go before anything writes these folders again.
    steps.push_back({"leftovers", [this] {
                         const std::size_t removed =
                             m_settings.store().removeLeftovers() +
                             ReminderStore::removeLeftovers(ReminderStore::defaultFile()) +
                             SkinLibrary::removeLeftovers(SkinLibrary::defaultFolder()) +
                             ClipboardStore::removeLeftovers(ClipboardStore::defaultDirectory());
                         if (removed > 0)
                             qCInfo(lcShell) << "removed" << removed << (removed == 1 ? "file" : "files")
                                             << "left by an interrupted run";
                     }});
    // The notch asks for the Memory window and the home tab's to-do card through these slots.
    steps.push_back({"memoryViews", [] {
                         AppActions& actions = AppActions::shared();
                         actions.showMemory = [] { MemoryWindow::show(MemorySection::todos); };
                         actions.todoCard = [](QWidget* parent) -> QWidget* {
                             return new TodoCard(TodoCenter::shared(), parent);
                         };
                     }});
    steps.push_back({"pet", [] { PetModel::shared().start(); }});
    steps.push_back({"notchController", [] {
                         NotchController& notch = NotchController::shared();
                         connectNotchToPet(notch, PetModel::shared());
                         notch.start();
                     }});
    steps.push_back({"mediaController", [] {
                         MediaController& media = MediaController::shared();
                         QObject::connect(&media, &MediaController::petSignal, &PetModel::shared(),
                                          &PetModel::send, Qt::UniqueConnection);
                         QObject::connect(
                             &media, &MediaController::nowPlayingChanged, &NotchStatus::shared(),
                             [&media] { NotchStatus::shared().setMusicPlaying(media.nowPlaying().playing); });
                         AppActions::shared().nowPlayingCard = [](QWidget* parent) -> QWidget* {
                             return new NowPlayingCard(MediaController::shared(), LyricsModel::shared(),
                                                       dates::now, parent);
                         };
                         media.start();
                     }});
    steps.push_back({"clipboardModel", [] {
                         ClipboardModel& clipboard = ClipboardModel::shared();
                         QObject::connect(&clipboard, &ClipboardModel::petSignal, &PetModel::shared(),
                                          &PetModel::send, Qt::UniqueConnection);
                         clipboard.start();
                     }});
    // Files dropped on the notch or the basket go to the shelf; the basket follows the drags the
    // notch controller sees.
    steps.push_back({"shelf", [] { plugShelf(NotchController::shared()); }});
    steps.push_back({"calendarModel", [this] { plugCalendar(m_settings); }});
    steps.push_back({"powerMonitor", [] { PowerMonitor::shared().start(); }});
    steps.push_back({"agentHub", [] {
                         AgentHub& hub = AgentHub::shared();
                         QObject::connect(&hub, &AgentHub::petSignal, &PetModel::shared(), &PetModel::send,
                                          Qt::UniqueConnection);
                         showAgentsInTheNotch(hub);
                         hub.setNotch(NotchController::shared());
                         plugMCP(hub);
                         hub.start();
                     }});
    steps.push_back({"systemEvents", [] {
                         SystemEvents& events = SystemEvents::shared();
                         QObject::connect(&events, &SystemEvents::petSignal, &PetModel::shared(),
                                          &PetModel::send, Qt::UniqueConnection);
                         events.start();
                     }});
    steps.push_back({"hudService", [] { HUDService::start(); }});
    steps.push_back({"focusTimer", [] {
                         plugFocusTimer();
                         wireKeepAwake();
                     }});
    steps.push_back({"typingMonitor", [] { TypingMonitor::shared().apply(); }});
    // A check at launch, then daily, while automatic checks are on.
    steps.push_back({"updater", [] { Updater::shared().start(); }});
    steps.push_back({"remoteFlags", [] { RemoteFlags::refresh(); }});
    steps.push_back(
        {"hotKey1", [this] { registerHotKey(HotKey::kClipboardChord, 1, [] { runShortcutAction(1); }); }});
    steps.push_back({"kivroKey", [] { KivroKey::shared().apply(); }});
    steps.push_back({"dictation", [] {
                         Dictation& dictation = Dictation::shared();
                         QObject::connect(&dictation, &Dictation::petSignal, &PetModel::shared(),
                                          &PetModel::send, Qt::UniqueConnection);
                         dictation.setUpModel();
                         AppActions& actions = AppActions::shared();
                         actions.dictationIsRecording = [] { return Dictation::shared().isRecording(); };
                         actions.dictationIsLocked = [] { return Dictation::shared().locked(); };
                         actions.finishDictation = [] { Dictation::shared().finish(); };
                         actions.startDictation = [](bool locked) {
                             Dictation& d = Dictation::shared();
                             if (!d.hasModel())
                                 return false;
                             d.start(locked);
                             return true;
                         };
                     }});
    steps.push_back({"reminderStore", [] {
                         ReminderStore& store = ReminderStore::shared();
                         QObject::connect(&store, &ReminderStore::petAlert, &PetModel::shared(),
                                          [] { PetModel::shared().send(MascotSignal::alert()); });
                         store.start();
                     }});
    steps.push_back({"routines", [this] {
                         // While the chat tab is shown, dictated text goes to the chat.
                         ChatPanel::setDictationRoute(
                             {[] { return Dictation::shared().redirectOwner.value_or(QString()); },
                              [](const QString& owner, std::function<void(const QString&)> route) {
                                  Dictation::shared().setRedirect(owner, std::move(route));
                              },
                              [] { Dictation::shared().clearRedirect(QStringLiteral("chat")); }});
                         plugChat(*this);
                     }});
    steps.push_back({"memoryModel", [] {
                         showCaptureInTheNotch(MemoryModel::shared());
                         MemoryModel::shared().apply();
                     }});
    steps.push_back({"todoCenter", [] {
                         TodoCenter& todos = TodoCenter::shared();
                         QObject::connect(&todos, &TodoCenter::petSignal, &PetModel::shared(),
                                          &PetModel::send, Qt::UniqueConnection);
                         QObject::connect(&MemoryModel::shared(), &MemoryModel::stored, &todos,
                                          [&todos] { todos.checkResolution(); });
                         todos.start();
                     }});
    steps.push_back({"knowledgeCenter", [] {
                         KnowledgeCenter& knowledge = KnowledgeCenter::shared();
                         TodoCenter& todos = TodoCenter::shared();
                         todos.setKnownNames([&knowledge] { return knowledge.knownNames(); });
                         todos.setKnowledgePass([&knowledge] { knowledge.process(); });
                         knowledge.start();
                     }});
    steps.push_back({"digestCenter", [] {
                         DigestCenter::shared().start();
                         fillMemoryChatSources(ChatSources::shared());
                     }});
    steps.push_back({"semanticIndex", [] { SemanticIndex::shared().start(); }});
    steps.push_back(
        {"hotKey2", [this] { registerHotKey(HotKey::kWriteChord, 2, [] { runShortcutAction(2); }); }});
    // Where the Kivro key cannot be heard, its actions are offered as shortcuts the desktop binds.
    steps.push_back({"shortcutKeys", [this] {
                         if (!Platform::hotKeys().needsKeyForEveryAction())
                             return;
                         for (const ShortcutAction& action : ShortcutAction::all()) {
                             if (!action.chord)
                                 registerHotKey(KeyChord{}, action.id,
                                                [id = action.id] { runShortcutAction(id); });
                         }
                     }});
    steps.push_back({"welcomeTour", [this] {
                         if (!wantsWelcomeTour(m_arguments, m_settings))
                             return;
                         if (const auto& show = AppActions::shared().showWelcomeTour)
                             show();
                     }});
    return steps;
}

std::vector<AppDelegate::Step> AppDelegate::shutdownSteps() {
    std::vector<Step> steps;
    // The adapter ends with the app and is not restarted.
    steps.push_back({"mediaController", [] { MediaController::shared().stop(); }});
    // Waiting hooks hear "no answer" now rather than at their own time-out.
    steps.push_back({"agentHub", [] { AgentHub::shared().stop(); }});
    // A paste cut short by the quit still gives the user's clipboard back.
    steps.push_back({"pasteQueue", [] {
                         if (PasteQueue* queue = PasteQueue::existing())
                             queue->finishNow();
                     }});
    // The newest clipboard history is on disk before the process ends.
    steps.push_back({"clipboardModel", [] {
                         if (ClipboardModel::shared().isStarted())
                             ClipboardModel::shared().finishSaving();
                     }});
    // Thumbnails not yet begun are dropped; those being made finish.
    steps.push_back({"shelfModel", [] { ShelfModel::shared().stopThumbnails(); }});
    // The capture thread ends before the store and the platform services it reads go away.
    steps.push_back({"memoryModel", [] { MemoryModel::shared().shutdown(); }});
    // Clips and a recording cut short leave no half-written file and no thread behind.
    steps.push_back({"clipStudio", [] {
                         ClipExport::shared().cancelAll();
                         NotchRecorder::shared().cancel();
                     }});
    // The display may sleep again once Kivro is gone.
    steps.push_back({"keepAwake", [] { KeepAwake::shared().set(false); }});
    return steps;
}

bool AppDelegate::wantsWelcomeTour(const QStringList& arguments, const Settings& settings) {
    if (CommandLine::parse(arguments, QDir::currentPath()).skipsWelcomeTour())
        return false;
    return !settings.value(Keys::onboarded);
}

void AppDelegate::applicationOpen(const QStringList& files) {
    for (const QString& path : files) {
        if (QFileInfo(path).suffix().toLower() != QLatin1String("tukskin"))
            continue;
        if (const auto& install = AppActions::shared().installSkin)
            install(path);
        else
            qCInfo(lcShell).noquote() << "no skin library to install" << path;
    }
}

void AppDelegate::applicationWillTerminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    record("shutdown:begin");
    for (Step& step : shutdownSteps()) {
        record("shutdown:" + step.name);
        step.run();
    }
    record("shutdown:end");
}

void AppDelegate::onSignal(int signalNumber) {
    qCInfo(lcShell) << "signal" << signalNumber << "received; shutting down";
    applicationWillTerminate();
    m_exit(0);
}

} // namespace kivro
