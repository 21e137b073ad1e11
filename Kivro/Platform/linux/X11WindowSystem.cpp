#include "Kivro/Platform/linux/X11WindowSystem.h"

#include "Kivro/Platform/linux/X11Connection.h"
#include "KivroCore/Memory/Capture/AppIdentity.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kivro {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t kNetWmStateAdd = 1;
// Requests "from a pager", which window managers honour without focus-stealing checks.
constexpr std::uint32_t kSourcePager = 2;

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internOn(xcb_connection_t* c, const char* name) {
    auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
    auto r =
        reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    std::vector<std::uint32_t> out;
    if (!r || r->format != 32)
        return out;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    out.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
    return out;
}

// A dock that asks compositors for no shadow: they otherwise shadow the panel's whole transparent
// rectangle. Qt writes the window type again whenever the window's flags change.
void markAsShadowlessDock(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t dock = internOn(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internOn(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    const std::uint32_t off = 0;
    for (const char* name : {"_COMPTON_SHADOW", "_PICOM_SHADOW"})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internOn(c, name), XCB_ATOM_CARDINAL, 32, 1,
                            &off);
}

// A compositor that settles a window's shadow before it has seen the window mapped gives the whole
// rectangle a shadow for good, and Qt restacks a window the window manager leaves alone before it
// maps it. One map and unmap of the still empty window first lets the compositor learn its alpha.
void introduceToCompositor(xcb_connection_t* c, QWidget* panel, xcb_window_t window) {
    constexpr const char* kIntroduced = "kivroIntroducedWindow";
    if (panel->property(kIntroduced).toULongLong() == window)
        return;
    panel->setProperty(kIntroduced, static_cast<qulonglong>(window));
    xcb_map_window(c, window);
    xcb_unmap_window(c, window);
}

double pixelRatio() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int i = 0;
    for (std::uint32_t d : data)
        message.data.data32[i++] = d;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}
// One ping of a window's program (_NET_WM_PING) on a connection of its own, which alone hears the
// root window's substructure, where the answer comes; it goes once answered or given up.
class WindowPing final : public QObject {
public:
    WindowPing(xcb_window_t window, double seconds, std::function<void(bool)> done)
        : m_connection(xcb_connect(nullptr, nullptr)), m_window(window), m_done(std::move(done)) {
        xcb_connection_t* c = m_connection;
        if (xcb_connection_has_error(c) || !canPing(c)) {
            end(false);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        static std::uint32_t serial = 0;
        m_serial = ++serial;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = m_serial;
        message.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
        QTimer::singleShot(std::chrono::milliseconds(static_cast<int>(seconds * 1000)), this,
                           [this] { end(false); });
    }
    ~WindowPing() override {
        delete m_notifier;
        xcb_disconnect(m_connection);
    }

private:
    // The window lists the ping among its protocols.
    bool canPing(xcb_connection_t* c) {
        m_protocols = internOn(c, "WM_PROTOCOLS");
        m_ping = internOn(c, "_NET_WM_PING");
        auto protocols = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_window, m_protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
        if (!protocols || protocols->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
        const int count = xcb_get_property_value_length(protocols.get()) / 4;
        return std::find(atoms, atoms + count, m_ping) != atoms + count;
    }

    void read() {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection), &std::free}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->type == m_protocols && message->data.data32[0] == m_ping &&
                message->data.data32[1] == m_serial && message->data.data32[2] == m_window) {
                end(true);
                return;
            }
        }
        if (xcb_connection_has_error(m_connection))
            end(false);
    }

    void end(bool answered) {
        if (m_ended)
            return;
        m_ended = true;
        if (m_notifier)
            m_notifier->setEnabled(false);
        // Told on the next turn, as the answer of a ping that could not be sent is too.
        QTimer::singleShot(0, this, [this, answered] {
            auto done = std::move(m_done);
            deleteLater();
            if (done)
                done(answered);
        });
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    std::function<void(bool)> m_done;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    std::uint32_t m_serial = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_ended = false;
};
} // namespace

X11WindowSystem::X11WindowSystem() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    x->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    watchActiveWindow();
}

X11WindowSystem::~X11WindowSystem() {
    if (X11Connection* x = X11Connection::shared(); x && m_handler)
        x->removeHandler(m_handler);
}

namespace {
// The window manager's name, as it announces itself.
std::string windowManagerName(xcb_connection_t* c, xcb_window_t root) {
    const auto check = cardinals(c, root, internOn(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty())
        return {};
    auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, check.front(), internOn(c, "_NET_WM_NAME"), XCB_ATOM_ANY, 0, 256),
        nullptr));
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}
} // namespace

void X11WindowSystem::preparePanel(QWidget* panel) {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    const auto window = static_cast<xcb_window_t>(panel->winId());
    markAsShadowlessDock(c, window);
    // The panel grows and shrinks about its top centre: resized, it keeps what it last drew there
    // (not at its left edge, where a compositor would show it until the panel draws again).
    const std::uint32_t gravity = XCB_GRAVITY_NORTH;
    xcb_change_window_attributes(c, window, XCB_CW_BIT_GRAVITY, &gravity);
    const xcb_atom_t desktop = internOn(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = internOn(c, "_NET_WM_STATE");
    const std::vector<xcb_atom_t> wanted = {
        internOn(c, "_NET_WM_STATE_STICKY"), internOn(c, "_NET_WM_STATE_SKIP_TASKBAR"),
        internOn(c, "_NET_WM_STATE_SKIP_PAGER"), internOn(c, "_NET_WM_STATE_ABOVE")};
    if (!panel->isVisible()) {
        introduceToCompositor(c, panel, window);
        // An unmapped window carries its wishes as properties; Qt adds its own states to these.
        std::vector<std::uint32_t> atoms = cardinals(c, window, state, XCB_ATOM_ATOM);
        for (xcb_atom_t a : wanted) {
            if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &kAllDesktops);
    } else {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (std::size_t i = 0; i + 1 < wanted.size(); i += 2)
            sendToRoot(c, root, window, state, {kNetWmStateAdd, wanted[i], wanted[i + 1], kSourcePager, 0});
        sendToRoot(c, root, window, desktop, {kAllDesktops, kSourcePager, 0, 0, 0});
    }
    xcb_flush(c);
}

void X11WindowSystem::changePanel(QWidget* panel, const std::function<void()>& change) {
    xcb_connection_t* c = qtConnection();
    if (!c || !panel->isVisible()) {
        change();
        return;
    }
    // The move, the resize and the new shape are requests of their own: the server serves no other
    // client (the compositor, a screen grab) between them.
    xcb_grab_server(c);
    change();
    xcb_ungrab_server(c);
    xcb_flush(c);
}

void X11WindowSystem::setInputRegion(QWidget* panel, const QRegion& region) {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    panel->winId();
    const double ratio = panel->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        const int left = static_cast<int>(std::floor(r.left() * ratio));
        const int top = static_cast<int>(std::floor(r.top() * ratio));
        const int right = static_cast<int>(std::ceil((r.x() + r.width()) * ratio));
        const int bottom = static_cast<int>(std::ceil((r.y() + r.height()) * ratio));
        rects.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top),
                         static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(panel->winId()), 0, 0, static_cast<uint32_t>(rects.size()),
                         rects.data());
    xcb_flush(c);
}

bool X11WindowSystem::isCompositing() const {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        if (const char* dot = std::strrchr(display, '.'); dot && std::strchr(display, ':') < dot)
            screen = std::atoi(dot + 1);
    }
    const xcb_atom_t selection = x->atom("_NET_WM_CM_S" + std::to_string(screen));
    auto r = reply(xcb_get_selection_owner_reply(
        x->connection(), xcb_get_selection_owner(x->connection(), selection), nullptr));
    x->dispatchPendingSoon();
    return r && r->owner != XCB_WINDOW_NONE;
}

xcb_window_t X11WindowSystem::rawActiveWindow() const {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return 0;
    const auto values = cardinals(x->connection(), x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    x->dispatchPendingSoon();
    return values.empty() ? 0 : values.front();
}

namespace {
std::string stringProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    auto r = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr));
    if (!r || r->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}
} // namespace

std::optional<std::string> X11WindowSystem::appIdOf(WindowId id) const {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(id);
    AppIdentity identity;
    identity.desktopFileId = stringProperty(x->connection(), window, x->atom("_GTK_APPLICATION_ID"));
    // WM_CLASS holds the instance and the class, each ending in a NUL.
    const std::string wmClass = stringProperty(x->connection(), window, XCB_ATOM_WM_CLASS);
    const std::size_t split = wmClass.find('\0');
    identity.wmClassInstance = wmClass.substr(0, split);
    if (split != std::string::npos)
        identity.wmClassName = wmClass.substr(split + 1, wmClass.find('\0', split + 1) - split - 1);
    const auto pid = cardinals(x->connection(), window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid.empty()) {
        identity.pid = pid.front();
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid.front()) + "/exe", ec);
        if (!ec)
            identity.executable = exe.string();
    }
    x->dispatchPendingSoon();
    std::string app = identity.appId();
    if (app.empty())
        return std::nullopt;
    return app;
}

std::vector<WindowSystem::WindowId> X11WindowSystem::clientWindows() const {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return {};
    const auto list = cardinals(x->connection(), x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    x->dispatchPendingSoon();
    return {list.begin(), list.end()};
}

bool X11WindowSystem::isOurs(xcb_window_t window) const {
    X11Connection* x = X11Connection::shared();
    const auto pid = cardinals(x->connection(), window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid.empty() && pid.front() == static_cast<std::uint32_t>(::getpid()))
        return true;
    for (const QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() && static_cast<xcb_window_t>(w->winId()) == window)
            return true;
    }
    return false;
}

bool X11WindowSystem::exists(xcb_window_t window) const {
    X11Connection* x = X11Connection::shared();
    auto attributes = reply(xcb_get_window_attributes_reply(
        x->connection(), xcb_get_window_attributes(x->connection(), window), nullptr));
    x->dispatchPendingSoon();
    return attributes != nullptr;
}

std::optional<WindowSystem::WindowId> X11WindowSystem::activeWindow() const {
    // Some window managers leave a closed window named as the active one.
    const xcb_window_t window = rawActiveWindow();
    if (!window || !exists(window) || isOurs(window))
        return std::nullopt;
    return window;
}

void X11WindowSystem::requestActivation(xcb_window_t window) const {
    X11Connection* x = X11Connection::shared();
    sendToRoot(x->connection(), x->root(), window, x->atom("_NET_ACTIVE_WINDOW"),
               {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    x->flush();
}

bool X11WindowSystem::activate(WindowId id) {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    const auto window = static_cast<xcb_window_t>(id);
    if (!exists(window))
        return false;
    requestActivation(window);
    return true;
}

namespace {
// A wlroots desktop's window manager keeps X's focus on the windows it manages, and takes it back
// from a panel that sets it; the seat's keys still reach XWayland while it has the seat's focus (a
// click on the panel gives it that).
bool keepsFocusFromPanels(xcb_connection_t* c) {
    return windowManagerName(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) == "wlroots wm";
}
} // namespace

void X11WindowSystem::setPanelFocus(QWidget* panel, bool focus) {
    QWindow* window = panel->windowHandle();
    if (!window)
        return;
    window->setFlag(Qt::WindowDoesNotAcceptFocus, !focus);
    xcb_connection_t* c = qtConnection();
    if (c) {
        markAsShadowlessDock(c, static_cast<xcb_window_t>(panel->winId()));
        xcb_flush(c);
    }
    if (c && keepsFocusFromPanels(c)) {
        // The focus it would take back would read as a click elsewhere: the panel has the keys by a
        // grab of X's instead, which a menu's own grab replaces.
        if (focus) {
            xcb_grab_keyboard(c, 0, static_cast<xcb_window_t>(panel->winId()), XCB_CURRENT_TIME,
                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            m_keyboardPanel = panel;
        } else if (m_keyboardPanel == panel) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            m_keyboardPanel = nullptr;
        }
        xcb_flush(c);
        return;
    }
    if (!focus || !X11Connection::shared())
        return;
    requestActivation(static_cast<xcb_window_t>(panel->winId()));
    panel->activateWindow();
}

void X11WindowSystem::returnKeyboard(QWidget* panel) {
    xcb_connection_t* c = qtConnection();
    if (!c || !panel->isVisible())
        return;
    // A compositor gives the keyboard back to the window that had it once the window holding it goes
    // from the screen; on XWayland no X request can name a native window to focus. Shown again at
    // once, the panel's contents and input shape stay as they were.
    const auto window = static_cast<xcb_window_t>(panel->winId());
    xcb_unmap_window(c, window);
    xcb_map_window(c, window);
    xcb_flush(c);
}

bool X11WindowSystem::isPanelFocused(const QWidget* panel) const {
    return panel && (panel->isActiveWindow() || m_keyboardPanel == panel);
}

void X11WindowSystem::whenHandled(WindowId window, double seconds, std::function<void(bool)> done) {
    new WindowPing(static_cast<xcb_window_t>(window), seconds, std::move(done));
}

bool X11WindowSystem::isFullScreenOn(const QRect& screen) const {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    const xcb_window_t window = rawActiveWindow();
    if (!window || isOurs(window))
        return false;
    xcb_connection_t* c = x->connection();
    const auto states = cardinals(c, window, x->atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const bool fullScreen =
        std::find(states.begin(), states.end(), x->atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
    if (!fullScreen) {
        x->dispatchPendingSoon();
        return false;
    }
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto origin = reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x->root(), 0, 0), nullptr));
    x->dispatchPendingSoon();
    if (!geometry || !origin)
        return false;
    const double ratio = pixelRatio();
    const QRect bounds(static_cast<int>(std::floor(origin->dst_x / ratio)),
                       static_cast<int>(std::floor(origin->dst_y / ratio)),
                       static_cast<int>(std::ceil(geometry->width / ratio)),
                       static_cast<int>(std::ceil(geometry->height / ratio)));
    return bounds == screen;
}

void X11WindowSystem::watchActiveWindow() {
    X11Connection* x = X11Connection::shared();
    const xcb_window_t active = rawActiveWindow();
    // Our interest in the old window's properties ends; its full-screen changes no longer matter.
    if (m_watched && m_watched != active) {
        const std::uint32_t none = 0;
        xcb_change_window_attributes(x->connection(), m_watched, XCB_CW_EVENT_MASK, &none);
    }
    m_watched = active;
    // Selected again even for the same id: a new program's window can carry the id of a closed one.
    if (m_watched) {
        // Its state changes (full screen on or off) and its end (the program quit, the window
        // closed), which the window manager may not follow with a new active window.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x->connection(), m_watched, XCB_CW_EVENT_MASK, &mask);
    }
    x->flush();
}

void X11WindowSystem::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const xcb_window_t window = type == XCB_UNMAP_NOTIFY
                                        ? reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window
                                        : reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        if (window == m_watched) {
            if (type == XCB_DESTROY_NOTIFY)
                m_watched = 0;
            emit activeWindowChanged();
        }
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY)
        return;
    X11Connection* x = X11Connection::shared();
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == x->root()) {
        if (notify->atom == x->atom("_NET_ACTIVE_WINDOW")) {
            watchActiveWindow();
            emit activeWindowChanged();
        } else if (notify->atom == x->atom("_NET_CURRENT_DESKTOP")) {
            emit desktopChanged();
        }
    } else if (notify->window == m_watched && notify->atom == x->atom("_NET_WM_STATE")) {
        emit activeWindowChanged();
    }
}

namespace Platform::backend {
template <> std::unique_ptr<WindowSystem> make<WindowSystem>() {
    return std::make_unique<X11WindowSystem>();
}
} // namespace Platform::backend

} // namespace kivro
