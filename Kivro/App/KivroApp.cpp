#include "Kivro/App/KivroApp.h"

#include "Kivro/AI/EditSession.h"
#include "Kivro/AI/WriteAction.h"
#include "Kivro/App/AppDelegate.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/CommandLine.h"
#include "Kivro/App/Features.h"
#include "Kivro/App/Logging.h"
#include "Kivro/App/MenuBarMenu.h"
#include "Kivro/App/PetPlug.h"
#include "Kivro/App/SingleInstance.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/AppLook.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/MediaController.h"
#include "Kivro/Media/MediaKeyTap.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/WakeupTrace.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Updater.h"
#include "Kivro/Shell/NotchController.h"
#include "KivroCore/Support/FolderLock.h"
#include "KivroCore/Support/Version.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace kivro {

namespace {
void say(const QString& text) {
    std::fprintf(stderr, "Kivro: %s\n", qUtf8Printable(text));
}
} // namespace

KivroApp::KivroApp(AppParts& parts, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_parts(parts), m_delegate(new AppDelegate(arguments, parts, this)),
      m_menuBar(new MenuBarMenu({m_parts.actions(), m_parts.pet(), m_parts.hud(), m_parts.keepAwake(),
                                 [this]() -> NotchHost& { return m_parts.notch(); },
                                 [this]() -> Updater& { return m_parts.updater(); },
                                 [this]() -> FocusTimer& { return m_parts.focusTimer(); },
                                 [this]() -> const SkinLibrary& { return m_parts.skins(); }},
                                this)),
      m_features(new Features(parts, parts.notch(), this)) {}

KivroApp::~KivroApp() = default;

void KivroApp::start(const QStringList& files, const QString& action) {
    // The writing features and the skin library fill their slots before the launch steps run, so
    // the key, the hot key and files handed to this launch find them.
    AppActions& actions = m_parts.actions();
    actions.runWriteAction = [this] { m_features->writeAction().run(); };
    actions.beginEditSession = [this] { m_features->editSession().begin(); };
    plugSkins(m_parts, actions);
    actions.showWelcomeTour = [this] { m_parts.welcomeTour().show(); };
    actions.showSettings = [this](std::optional<SettingsPlace> section) {
        m_parts.settingsWindow().show(section);
    };
    // What the remote flag, the tour and the Settings form reach in the media features and the shelf.
    SettingsHooks& hooks = m_parts.settingsHooks();
    hooks.startMedia = [this] { m_parts.media().start(); };
    hooks.stopMedia = [this] { m_parts.media().stop(); };
    hooks.applyHUD = [this] { HUDService::apply(m_parts.settings(), m_parts.mediaKeyTap()); };
    hooks.basketAvailable = true;
    m_features->plugIntoNotch();
    m_menuBar->install();
    connect(&m_parts.notch(), &NotchController::menuRequested, m_menuBar, &MenuBarMenu::popupFromNotch);
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, m_delegate, [this, files, action] {
        m_delegate->applicationDidFinishLaunching();
        if (!files.isEmpty())
            m_delegate->applicationOpen(files);
        if (!action.isEmpty())
            m_delegate->runShortcutAction(action);
    });
}

int KivroApp::main(int argc, char** argv) {
    // Before the application object: help, the version and usage errors need no display.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine::Check check = CommandLine::check(rawArguments);
    switch (check.action) {
    case CommandLine::Check::Action::help:
    case CommandLine::Check::Action::version:
        std::fputs(qUtf8Printable(check.text), stdout);
        return 0;
    case CommandLine::Check::Action::usageError:
        std::fputs(qUtf8Printable(check.text), stderr);
        return check.exitCode;
    case CommandLine::Check::Action::run:
        break;
    }
    applyLogRules(check.verbose);

    DesktopSession::preferX11Platform();
    if (DesktopSession::isWayland() && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qgetenv("QT_QPA_PLATFORM") == "xcb") {
        say(QStringLiteral("this Wayland session has no XWayland (DISPLAY is not set); Kivro's notch is an "
                           "X11 window and needs it"));
        return 1;
    }

    // No Qt::AA_ShareOpenGLContexts: it makes a GL context (and loads the GL driver) before the
    // first window. The human check's web engine, loaded from its module on the GUI thread, makes
    // its shared context and sets the attribute itself; the app draws no GL before that.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivro"));
    QApplication::setApplicationVersion(QString::fromUtf8(kVersion));
    QApplication::setDesktopFileName(QStringLiteral("kivro"));
    QApplication::setQuitOnLastWindowClosed(false);
    AppLook::apply();
    installCoreLogSink();
    WakeupTrace::installIfEnabled();

    const QStringList arguments = QCoreApplication::arguments();
    const CommandLine commandLine = CommandLine::parse(arguments, QDir::currentPath());

    SingleInstance instance(Platform::productPaths().runtimeFolder());
    switch (instance.claim(commandLine.files, commandLine.action)) {
    case SingleInstance::Outcome::Forwarded:
        return 0;
    case SingleInstance::Outcome::ForwardFailed:
        say(QStringLiteral("another Kivro is running but did not answer (%1)").arg(instance.error()));
        return 1;
    case SingleInstance::Outcome::Unguarded:
        say(QStringLiteral("cannot check for another running Kivro (%1); starting anyway")
                .arg(instance.error()));
        break;
    case SingleInstance::Outcome::Primary:
        break;
    }

    // The data folder is this Kivro's alone, whatever runtime folder another one was started with:
    // two would fire every reminder twice and take the agent socket from each other. A folder
    // another Kivro holds is left as it is.
    const auto productFolder = Platform::productPaths().productFolder();
    const QString folderName = QString::fromStdString(productFolder.string());
    std::optional<std::string> folderFailure;
    std::error_code ec;
    if (!std::filesystem::is_directory(productFolder, ec))
        folderFailure = ProductPaths::ensureFolder(productFolder);
    FolderLock dataLock(productFolder);
    const FolderLock::Outcome guarded = dataLock.acquire();
    if (guarded == FolderLock::Outcome::heldElsewhere) {
        const QString holder =
            dataLock.holder() ? QStringLiteral(" (process %1)").arg(*dataLock.holder()) : QString();
        say(QStringLiteral("another Kivro%1 is already running with the data folder %2; quit it first. This "
                           "one quits without changing anything")
                .arg(holder, folderName));
        return 1;
    }
    if (!folderFailure)
        folderFailure = ProductPaths::ensureFolder(productFolder);
    if (folderFailure)
        say(QStringLiteral("cannot create %1 (%2); nothing will be saved there")
                .arg(folderName, QString::fromStdString(*folderFailure)));
    else if (guarded == FolderLock::Outcome::unavailable)
        say(QStringLiteral("cannot tell whether another Kivro uses %1 (%2); starting anyway")
                .arg(folderName, QString::fromStdString(dataLock.error())));

    // The parts outlive the app that uses them, and go before the application object.
    AppParts parts;
    // The notch shows what start-up had to say (a save the disk refused) once it is on screen.
    parts.hud().waitForScreen();
    KivroApp kivro(parts, arguments);
    QObject::connect(&instance, &SingleInstance::filesReceived, &kivro.delegate(),
                     &AppDelegate::applicationOpen);
    QObject::connect(&instance, &SingleInstance::actionReceived, &kivro.delegate(),
                     [&kivro](const QString& action) { kivro.delegate().runShortcutAction(action); });
    kivro.start(commandLine.files, commandLine.action);
    return QApplication::exec();
}

} // namespace kivro
