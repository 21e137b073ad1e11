#include "Kivro/Platform/linux/X11ClipboardOwner.h"

#include "Kivro/Platform/linux/X11FrontApp.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kivro {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}
} // namespace

X11ClipboardOwner::X11ClipboardOwner() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    m_clipboard = intern(m_connection, "CLIPBOARD");
    m_targets = intern(m_connection, "TARGETS");
    m_property = intern(m_connection, "KIVRO_CLIPBOARD_PROBE");
    xcb_flush(m_connection);
}

X11ClipboardOwner::~X11ClipboardOwner() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_window_t X11ClipboardOwner::owner() {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard),
                                      nullptr),
        &std::free);
    return owner ? owner->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

std::optional<RunningApp> X11ClipboardOwner::app() {
    if (!m_connection)
        return std::nullopt;
    const xcb_window_t holder = owner();
    if (holder == XCB_WINDOW_NONE)
        return std::nullopt;
    return X11FrontApp::ownerOf(m_connection, holder);
}

bool X11ClipboardOwner::answers(double seconds) {
    if (!m_connection)
        return true;
    if (owner() == XCB_WINDOW_NONE)
        return true;
    xcb_convert_selection(m_connection, m_window, m_clipboard, m_targets, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            std::free(event);
            if (notify) {
                xcb_delete_property(m_connection, m_window, m_property);
                xcb_flush(m_connection);
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection))
            return false;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

namespace Platform::backend {
template <> std::unique_ptr<ClipboardOwner> make<ClipboardOwner>() {
    return std::make_unique<X11ClipboardOwner>();
}
} // namespace Platform::backend

} // namespace kivro
