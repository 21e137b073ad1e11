#include "Kivro/Platform/linux/AccessibleFrontApp.h"

#include "Kivro/Platform/DesktopEntries.h"
#include "Kivro/Platform/linux/X11FrontApp.h"

#include "KivroCore/Memory/Capture/AppIdentity.h"

#include <QFileInfo>
#include <QString>

namespace kivro {

AccessibleFrontApp::AccessibleFrontApp(std::unique_ptr<FrontApp> x11) : m_x11(std::move(x11)) {
    connect(&Platform::accessibility(), &Accessibility::activeWindowChanged, this, &FrontApp::activated);
    // An X client's own details (its window, its class) can change while the bus stays quiet.
    if (m_x11)
        connect(m_x11.get(), &FrontApp::activated, this, &FrontApp::activated);
}

std::optional<RunningApp> AccessibleFrontApp::current() {
    const auto window = Platform::accessibility().activeWindow();
    // An app that quit while in front sends no deactivation.
    if (!window || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(window->pid)))
        return std::nullopt;
    return appOf(*window, m_x11 ? m_x11->current() : std::nullopt);
}

RunningApp AccessibleFrontApp::appOf(const Accessibility::ActiveWindow& window,
                                     const std::optional<RunningApp>& x11App) {
    if (x11App && x11App->pid == window.pid)
        return *x11App;
    RunningApp app;
    app.pid = window.pid;
    app.nativeWayland = true;
    app.executable = X11FrontApp::executableOf(window.pid);
    app.electron = X11FrontApp::isElectronExecutable(app.executable);
    const std::string program = QFileInfo(QString::fromStdString(app.executable)).fileName().toStdString();

    AppIdentity identity;
    identity.pid = window.pid;
    identity.executable = app.executable;
    // The accessible application's name is what the app calls itself: its app id for most GTK
    // apps, its program name for most Qt ones. The first id with a desktop entry names the app.
    const std::string lowerName = QString::fromStdString(window.appName).toLower().toStdString();
    for (const std::string& id : {window.appName, lowerName, program}) {
        if (!id.empty() && !DesktopEntries::locate(QString::fromStdString(id)).isEmpty()) {
            identity.desktopFileId = id;
            break;
        }
    }
    identity.wmClassName = window.appName;
    app.appId = identity.appId();
    if (!identity.desktopFileId.empty())
        app.name = X11FrontApp::desktopEntryName(identity.desktopFileId);
    if (app.name.empty())
        app.name = !window.appName.empty() ? window.appName : program;
    return app;
}

} // namespace kivro
