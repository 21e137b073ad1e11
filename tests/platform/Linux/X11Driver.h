#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kivro::test {

// Keysyms the tests press.
namespace keysym {
constexpr std::uint32_t altR = 0xffea, controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, superL = 0xffeb;
constexpr std::uint32_t space = 0x20, a = 0x61, g = 0x67, numLock = 0xff7f;
} // namespace keysym

// Key codes of the rig's keyboard (evdev), the same keys under every layout.
namespace keycode {
constexpr std::uint8_t q = 24, rightCtrl = 105, rightAlt = 108;
} // namespace keycode

// A second client of the session's display that types and moves the pointer through XTest, as
// a user would, and can hold grabs of its own.
class X11Driver {
public:
    X11Driver() {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~X11Driver() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t* connection() const { return m_connection; }

    std::uint8_t keycode(std::uint32_t sym) const {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(m_symbols, sym), &std::free);
        return codes ? codes.get()[0] : 0;
    }
    void key(std::uint32_t sym, bool press) { physicalKey(keycode(sym), press); }
    // A key by its code (a key of the keyboard, whatever the layout makes of it).
    void physicalKey(std::uint8_t code, bool press) {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(std::uint32_t sym) {
        key(sym, true);
        key(sym, false);
    }
    // Holds `modifiers`, taps `sym`, lets go.
    void chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t sym) {
        for (auto m : modifiers)
            key(m, true);
        tap(sym);
        for (auto m : modifiers)
            key(m, false);
    }
    void move(int x, int y) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        sync();
    }
    // Button 1 is the left, 3 the right one.
    void button(bool press, std::uint8_t number = 1) {
        xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void click(int x, int y, std::uint8_t number = 1) {
        move(x, y);
        button(true, number);
        button(false, number);
    }
    // Grabs a chord for this client, as another program holding a shortcut would.
    bool grab(std::uint16_t modifiers, std::uint32_t sym) {
        auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode(sym),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_connection, cookie), &std::free);
        return !error;
    }
    void ungrab(std::uint16_t modifiers, std::uint32_t sym) {
        xcb_ungrab_key(m_connection, keycode(sym), m_root, modifiers);
        sync();
    }
    // Waits until a window manager runs on the display (the rig starts it alongside the tests).
    bool waitForWindowManager(int ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        auto* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
        bool found = false;
        while (!found && timer.elapsed() < ms) {
            auto* r = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            found = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
            if (!found)
                QTest::qWait(50);
        }
        std::free(atom);
        return found;
    }
    xcb_atom_t atom(const char* name) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    // What the screen shows over `rect`: 0xRRGGBB per pixel, row by row; empty when it cannot be read.
    std::vector<std::uint32_t> screenPixels(const QRect& rect) const {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                              static_cast<std::int16_t>(rect.x()),
                                              static_cast<std::int16_t>(rect.y()),
                                              static_cast<std::uint16_t>(rect.width()),
                                              static_cast<std::uint16_t>(rect.height()), ~0u),
                                nullptr),
            &std::free);
        std::vector<std::uint32_t> pixels;
        if (!image || xcb_get_image_data_length(image.get()) < rect.width() * rect.height() * 4)
            return pixels;
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        for (int i = 0; i < rect.width() * rect.height(); ++i)
            pixels.push_back(data[i] & 0xffffff);
        return pixels;
    }
    // The process id a window names as its owner, or 0.
    std::uint32_t pidOf(xcb_window_t window) {
        auto* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 11, "_NET_WM_PID"), nullptr);
        auto* r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::uint32_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        std::free(atom);
        return pid;
    }
    // Whether the window calls itself a dock (as the notch does).
    bool isDock(xcb_window_t window) const {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> types(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
                nullptr),
            &std::free);
        if (!types || types->format != 32)
            return false;
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
        const xcb_atom_t* end = data + xcb_get_property_value_length(types.get()) / 4;
        return std::find(data, end, atom("_NET_WM_WINDOW_TYPE_DOCK")) != end;
    }
    // The shown windows of process `pid` in root coordinates, found anywhere in the tree (a window
    // manager puts its clients in frames); only override-redirect ones that are not docks (popup
    // menus, not the notch) when `popupsOnly`.
    QList<QRect> shownWindowsOf(std::uint32_t pid, bool popupsOnly, xcb_window_t under = 0) {
        QList<QRect> out;
        const xcb_window_t parent = under ? under : m_root;
        auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t child = children[i];
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, child), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                               (!popupsOnly || attributes->override_redirect);
            std::free(attributes);
            if (!popupsOnly)
                out.append(shownWindowsOf(pid, popupsOnly, child));
            if (!shown || pidOf(child) != pid || (popupsOnly && isDock(child)))
                continue;
            auto* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, child), nullptr);
            auto* at = xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, child, m_root, 0, 0), nullptr);
            if (geometry && at)
                out.append(QRect(at->dst_x, at->dst_y, geometry->width, geometry->height));
            std::free(geometry);
            std::free(at);
        }
        std::free(tree);
        return out;
    }
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t* m_symbols;
};

// Runs the event loop until `done` holds or `ms` pass.
inline bool waitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return done();
        QTest::qWait(10);
    }
    return true;
}

// The display's keyboard layout switched with setxkbmap while the object lives; the layout before
// comes back when it goes.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const QString& layout) {
        QProcess query;
        query.start("setxkbmap", {"-query"});
        query.waitForFinished(5000);
        for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n')) {
            if (line.startsWith("layout:"))
                m_before = line.section(':', 1).trimmed();
            else if (line.startsWith("variant:"))
                m_variant = line.section(':', 1).trimmed();
        }
        m_ok = !m_before.isEmpty() && QProcess::execute("setxkbmap", {layout}) == 0;
    }
    ~KeyboardLayout() {
        if (!m_before.isEmpty())
            QProcess::execute("setxkbmap", {"-layout", m_before, "-variant", m_variant});
    }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_before;
    QString m_variant;
    bool m_ok = false;
};

// A full-screen (or ordinary) window of another program; gone with this object.
class FullScreenClient {
public:
    explicit FullScreenClient(bool windowed = false) {
        m_process.start(KIVRO_FULLSCREEN_WINDOW, windowed ? QStringList{"--windowed"} : QStringList{});
        m_process.waitForReadyRead(5000);
    }
    ~FullScreenClient() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace kivro::test
