#include "Kivro/Platform/linux/X11FrontApp.h"

#include "Kivro/Platform/DesktopEntries.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Platform/linux/AccessibleFrontApp.h"

#include "KivroCore/Memory/Capture/AppIdentity.h"
#include "KivroCore/Support/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kivro {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto r = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string textProperty(xcb_connection_t* connection, xcb_window_t window, const char* name) {
    auto r = reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}
} // namespace

X11FrontApp::X11FrontApp() {
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    } else {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
    }
    connect(&Platform::windowSystem(), &WindowSystem::activeWindowChanged, this, &FrontApp::activated);
}

X11FrontApp::~X11FrontApp() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<RunningApp> X11FrontApp::current() {
    std::lock_guard guard(m_mutex);
    if (!m_connection)
        return std::nullopt;
    auto active = reply(xcb_get_property_reply(m_connection,
                                               xcb_get_property(m_connection, 0, m_root,
                                                                atom(m_connection, "_NET_ACTIVE_WINDOW"),
                                                                XCB_ATOM_WINDOW, 0, 1),
                                               nullptr));
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4)
        return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return appOf(m_connection, window);
}

RunningApp X11FrontApp::appOf(xcb_connection_t* connection, xcb_window_t window) {
    RunningApp app;
    app.window = window;
    auto pid = reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
        app.pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));

    AppIdentity identity;
    const std::string wmClass = textProperty(connection, window, "WM_CLASS");
    if (auto nul = wmClass.find('\0'); nul != std::string::npos) {
        identity.wmClassInstance = wmClass.substr(0, nul);
        auto rest = wmClass.substr(nul + 1);
        identity.wmClassName = rest.substr(0, rest.find('\0'));
    }
    identity.desktopFileId = textProperty(connection, window, "_GTK_APPLICATION_ID");
    if (identity.desktopFileId.empty())
        identity.desktopFileId = textProperty(connection, window, "_KDE_NET_WM_DESKTOP_FILE");
    app.executable = executableOf(app.pid);
    identity.executable = app.executable;
    if (app.pid)
        identity.pid = app.pid;
    app.appId = identity.appId();
    app.electron = isElectronExecutable(app.executable);

    std::string lowerClass = QString::fromStdString(identity.wmClassName).toLower().toStdString();
    for (const std::string& id : {identity.desktopFileId, identity.wmClassInstance, lowerClass}) {
        if (!id.empty() && app.name.empty())
            app.name = desktopEntryName(id);
    }
    if (app.name.empty())
        app.name = !identity.wmClassName.empty()
                       ? identity.wmClassName
                       : QFileInfo(QString::fromStdString(app.executable)).fileName().toStdString();
    return app;
}

std::optional<RunningApp> X11FrontApp::ownerOf(xcb_connection_t* connection, xcb_window_t window) {
    auto leader = reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    const xcb_window_t leaderWindow =
        leader && leader->format == 32 && xcb_get_property_value_length(leader.get()) >= 4
            ? *static_cast<const xcb_window_t*>(xcb_get_property_value(leader.get()))
            : XCB_WINDOW_NONE;
    for (const xcb_window_t each : {window, leaderWindow}) {
        if (each == XCB_WINDOW_NONE)
            continue;
        RunningApp app = appOf(connection, each);
        if (app.pid != 0 || !app.appId.empty())
            return app;
    }
    return std::nullopt;
}

std::string X11FrontApp::desktopEntryName(const std::string& id) {
    const QString path = DesktopEntries::locate(QString::fromStdString(id));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray contents = file.read(1024 * 1024);
    return DesktopEntry::name(
               std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())))
        .value_or(std::string());
}

std::string X11FrontApp::executableOf(std::int64_t pid) {
    if (pid <= 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().toStdString();
}

bool X11FrontApp::isElectronExecutable(const std::string& executable) {
    if (executable.empty())
        return false;
    const QFileInfo program(QString::fromStdString(executable));
    return QFileInfo::exists(program.absolutePath() + QLatin1String("/resources/app.asar"));
}

namespace Platform::backend {
template <> std::unique_ptr<FrontApp> make<FrontApp>() {
    // XWayland shows X11 only its own clients: the bus knows every window.
    if (DesktopSession::isWayland())
        return std::make_unique<AccessibleFrontApp>(std::make_unique<X11FrontApp>());
    return std::make_unique<X11FrontApp>();
}
} // namespace Platform::backend

} // namespace kivro
