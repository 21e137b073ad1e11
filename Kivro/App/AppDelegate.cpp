#include "Kivro/App/AppDelegate.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/App/AgentsPlug.h"
#include "Kivro/App/CalendarPlug.h"
#include "Kivro/App/ChatPlug.h"
#include "Kivro/App/CommandLine.h"
#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/App/MCPPlug.h"
#include "Kivro/App/MemoryPlug.h"
#include "Kivro/App/ShelfPlug.h"
#include "Kivro/App/ShellPlug.h"
#include "Kivro/App/SignalBridge.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/ShortcutAction.h"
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
#include "Kivro/Memory/SemanticIndex.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PowerMonitor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Settings/RemoteFlags.h"
#include "Kivro/Settings/SettingsHooks.h"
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

AppDelegate::AppDelegate(QStringList arguments, AppParts& parts, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_parts(parts), m_settings(parts.settings()),
      m_hotKeys(std::make_unique<HotKeyTable>()), m_exit([](int status) { QCoreApplication::exit(status); }) {
}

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

void AppDelegate::registerHotKey(const KeyChord& chord, ShortcutId which) {
    const auto id = static_cast<std::uint32_t>(which);
    if (const ShortcutAction* known = ShortcutAction::find(id))
        Platform::hotKeys().describe(id, known->nameText(), known->titleText());
    // A chord another program holds is simply absent; the launch goes on.
    if (!m_hotKeys->add(chord, id, [this, id] { runShortcutAction(id); }))
        qCInfo(lcShell) << "hot key" << id << "cannot be had in this session";
}

const std::vector<std::uint32_t>& AppDelegate::hotKeys() const {
    return m_hotKeys->ids();
}

void AppDelegate::runShortcutAction(std::uint32_t id) {
    const ShortcutAction* known = ShortcutAction::find(id);
    if (!known)
        return;
    qCDebug(lcShell).noquote() << QStringLiteral("action:") + known->nameText();
    const AppActions& actions = m_parts.actions();
    switch (known->which) {
    case ShortcutId::clipboard:
        m_parts.notch().open(NotchTab::clipboard, true);
        break;
    case ShortcutId::write:
        if (actions.runWriteAction)
            actions.runWriteAction();
        break;
    case ShortcutId::dictate:
        // No key is held down here: dictation runs hands-free until the action comes again.
        if (actions.dictationIsRecording && actions.dictationIsRecording()) {
            if (actions.finishDictation)
                actions.finishDictation();
        } else {
            KivroKey::startDictation(actions, m_parts.hud(), true);
        }
        break;
    case ShortcutId::edit:
        if (actions.beginEditSession)
            actions.beginEditSession();
        break;
    }
}

bool AppDelegate::runShortcutAction(const QString& name) {
    const ShortcutAction* action = ShortcutAction::find(name);
    if (!action)
        return false;
    runShortcutAction(action->id());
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
                             ClipboardStore::removeLeftovers(
                                 ClipboardStore::directoryIn(Platform::productPaths().productFolder()));
                         if (removed > 0)
                             qCInfo(lcShell) << "removed" << removed << (removed == 1 ? "file" : "files")
                                             << "left by an interrupted run";
                     }});
    // The notch asks for the Memory window and the home tab's to-do card through these slots.
    steps.push_back({"memoryViews", [this] { plugMemoryViews(m_parts); }});
    steps.push_back({"pet", [this] { m_parts.pet().start(); }});
    steps.push_back({"notchController", [this] {
                         NotchController& notch = m_parts.notch();
                         if (m_parts.once("notchToPet"))
                             connectNotchToPet(notch, m_parts.pet());
                         notch.start();
                     }});
    steps.push_back({"mediaController", [this] {
                         MediaController& media = m_parts.media();
                         if (m_parts.once("mediaController"))
                             QObject::connect(&media, &MediaController::petSignal, &m_parts.pet(),
                                              &PetModel::send);
                         m_parts.actions().nowPlayingCard = [this](QWidget* parent) -> QWidget* {
                             return new NowPlayingCard(m_parts.media(), m_parts.lyrics(), m_parts.hud(),
                                                       dates::now, parent);
                         };
                         media.start();
                     }});
    steps.push_back({"clipboardModel", [this] {
                         ClipboardModel& clipboard = m_parts.clipboard();
                         if (m_parts.once("clipboardModel"))
                             QObject::connect(&clipboard, &ClipboardModel::petSignal, &m_parts.pet(),
                                              &PetModel::send);
                         clipboard.start();
                     }});
    // Files dropped on the notch or the basket go to the shelf; the basket follows the drags the
    // notch controller sees.
    steps.push_back({"shelf", [this] { plugShelf(m_parts, m_parts.notch()); }});
    steps.push_back({"calendarModel", [this] { plugCalendar(m_parts, m_settings); }});
    steps.push_back({"powerMonitor", [this] { m_parts.powerMonitor().start(); }});
    steps.push_back({"agentHub", [this] {
                         AgentHub& hub = m_parts.agentHub();
                         if (m_parts.once("agentHub"))
                             QObject::connect(&hub, &AgentHub::petSignal, &m_parts.pet(), &PetModel::send);
                         hub.setNotch(m_parts.notch());
                         plugMCP(m_parts, hub);
                         repairHookScript();
                         hub.start();
                     }});
    steps.push_back({"systemEvents", [this] {
                         SystemEvents& events = m_parts.systemEvents();
                         if (m_parts.once("systemEvents"))
                             QObject::connect(&events, &SystemEvents::petSignal, &m_parts.pet(),
                                              &PetModel::send);
                         events.start();
                     }});
    steps.push_back({"hudService", [this] { m_parts.mediaKeyTap().follow(m_settings); }});
    steps.push_back({"focusTimer", [this] { plugFocusTimer(m_parts); }});
    steps.push_back({"typingMonitor", [this] { m_parts.typingMonitor().apply(); }});
    // A check at launch, then daily, while automatic checks are on.
    steps.push_back({"updater", [this] { m_parts.updater().start(); }});
    steps.push_back({"remoteFlags", [this] {
                         RemoteFlags::refresh(m_parts.settings(), m_parts.updater(), m_parts.settingsHooks());
                     }});
    steps.push_back({"hotKey1", [this] { registerHotKey(HotKey::kClipboardChord, ShortcutId::clipboard); }});
    steps.push_back({"kivroKey", [this] { m_parts.kivroKey().apply(); }});
    steps.push_back({"dictation", [this] {
                         Dictation& dictation = m_parts.dictation();
                         if (m_parts.once("dictation"))
                             QObject::connect(&dictation, &Dictation::petSignal, &m_parts.pet(),
                                              &PetModel::send);
                         dictation.setUpModel();
                         AppActions& actions = m_parts.actions();
                         actions.dictationIsRecording = [this] { return m_parts.dictation().isRecording(); };
                         actions.dictationIsLocked = [this] { return m_parts.dictation().locked(); };
                         actions.finishDictation = [this] { m_parts.dictation().finish(); };
                         actions.startDictation = [this](bool locked) {
                             Dictation& d = m_parts.dictation();
                             if (!d.hasModel())
                                 return false;
                             d.start(locked);
                             return true;
                         };
                     }});
    steps.push_back({"reminderStore", [this] {
                         ReminderStore& store = m_parts.reminders();
                         if (m_parts.once("reminderStore"))
                             QObject::connect(&store, &ReminderStore::petAlert, &m_parts.pet(),
                                              [this] { m_parts.pet().send(MascotSignal::alert()); });
                         store.start();
                     }});
    steps.push_back({"routines", [this] { plugChat(m_parts, *this); }});
    steps.push_back({"memoryModel", [this] { m_parts.memory().apply(); }});
    steps.push_back({"todoCenter", [this] {
                         TodoCenter& todos = m_parts.todos();
                         if (m_parts.once("todoCenter")) {
                             QObject::connect(&todos, &TodoCenter::petSignal, &m_parts.pet(),
                                              &PetModel::send);
                             QObject::connect(&m_parts.memory(), &MemoryModel::stored, &todos,
                                              [&todos] { todos.checkResolution(); });
                             // Capture starts once the desktop grants accessibility, after this step.
                             QObject::connect(&m_parts.memory(), &MemoryModel::storeChanged, &todos,
                                              [&todos] { todos.reload(); });
                         }
                         todos.start();
                     }});
    steps.push_back({"knowledgeCenter", [this] {
                         KnowledgeCenter& knowledge = m_parts.knowledge();
                         TodoCenter& todos = m_parts.todos();
                         todos.setKnownNames([&knowledge] { return knowledge.knownNames(); });
                         todos.setKnowledgePass([&knowledge] { knowledge.process(); });
                         knowledge.start();
                     }});
    steps.push_back({"digestCenter", [this] {
                         if (m_parts.once("digestCenter"))
                             QObject::connect(&m_parts.memory(), &MemoryModel::storeChanged,
                                              &m_parts.digests(), [this] { m_parts.digests().reload(); });
                         m_parts.digests().start();
                         fillMemoryChatSources(m_parts, m_parts.chatSources());
                     }});
    steps.push_back({"semanticIndex", [this] { m_parts.semanticIndex().start(); }});
    steps.push_back({"hotKey2", [this] { registerHotKey(HotKey::kWriteChord, ShortcutId::write); }});
    // Where the Kivro key cannot be heard, its actions are offered as shortcuts the desktop binds.
    steps.push_back({"shortcutKeys", [this] {
                         if (!Platform::hotKeys().needsKeyForEveryAction())
                             return;
                         for (const ShortcutAction& action : ShortcutAction::all()) {
                             if (!action.chord)
                                 registerHotKey(KeyChord{}, action.which);
                         }
                     }});
    steps.push_back({"welcomeTour", [this] {
                         if (!wantsWelcomeTour(m_arguments, m_settings))
                             return;
                         if (const auto& show = m_parts.actions().showWelcomeTour)
                             show();
                     }});
    return steps;
}

std::vector<AppDelegate::Step> AppDelegate::shutdownSteps() {
    std::vector<Step> steps;
    // The adapter ends with the app and is not restarted.
    steps.push_back({"mediaController", [this] { m_parts.media().stop(); }});
    // Waiting hooks hear "no answer" now rather than at their own time-out.
    steps.push_back({"agentHub", [this] { m_parts.agentHub().stop(); }});
    // A paste cut short by the quit still gives the user's clipboard back.
    steps.push_back({"pasteQueue", [this] {
                         if (PasteQueue* queue = m_parts.pasteQueueIfMade())
                             queue->finishNow();
                     }});
    // The newest clipboard history is on disk before the process ends.
    steps.push_back({"clipboardModel", [this] {
                         if (m_parts.clipboard().isStarted())
                             m_parts.clipboard().finishSaving();
                     }});
    // Thumbnails not yet begun are dropped; those being made finish.
    steps.push_back({"shelfModel", [this] { m_parts.shelf().stopThumbnails(); }});
    // The capture thread ends before the store and the platform services it reads go away.
    steps.push_back({"memoryModel", [this] { m_parts.memory().shutdown(); }});
    // Clips and a recording cut short leave no half-written file and no thread behind.
    steps.push_back({"clipStudio", [this] {
                         m_parts.clipExport().cancelAll();
                         m_parts.notchRecorder().cancel();
                     }});
    // The display may sleep again once Kivro is gone.
    steps.push_back({"keepAwake", [this] { m_parts.keepAwake().set(false); }});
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
        if (const auto& install = m_parts.actions().installSkin)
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
