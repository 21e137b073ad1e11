#include "Kivro/Platform/linux/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kivro {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}
} // namespace

X11Connection* X11Connection::shared() {
    static X11Connection* instance = []() -> X11Connection* {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        int screen = 0;
        xcb_connection_t* c = xcb_connect(display, &screen);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return nullptr;
        }
        return new X11Connection(c, screen);
    }();
    return instance;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber) : m_connection(connection) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data ? it.data->root : 0;
    m_keySymbols = xcb_key_symbols_alloc(m_connection);

    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_input_id);
        ext && ext->present) {
        auto version = reply(xcb_input_xi_query_version_reply(
            m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
        if (version &&
            (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2)))
            m_xinputOpcode = ext->major_opcode;
    }
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        ext && ext->present) {
        auto version = reply(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        if (version)
            m_xfixesFirstEvent = ext->first_event;
    }
    loadModifierMap();

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::readEvents);
    // A round trip reads whatever events came before its reply into xcb's queue, where the socket
    // notifier never sees them: hand them on before the event loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Connection::dispatchPending);
}

X11Connection::~X11Connection() {
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
    xcb_disconnect(m_connection);
}

xcb_atom_t X11Connection::atom(const std::string& name) {
    if (auto it = m_atoms.find(name); it != m_atoms.end())
        return it->second;
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr));
    const xcb_atom_t value = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE)
        m_atoms[name] = value;
    return value;
}

void X11Connection::setRawEventInterest(const void* owner, std::uint32_t xiMask) {
    if (xiMask)
        m_rawInterest[owner] = xiMask;
    else
        m_rawInterest.erase(owner);
    std::uint32_t mask = 0;
    for (const auto& [_, bits] : m_rawInterest)
        mask |= bits;
    if (!m_xinputOpcode || mask == m_rawMask)
        return;
    m_rawMask = mask;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } request{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, m_rawMask};
    xcb_input_xi_select_events(m_connection, m_root, 1, &request.head);
    flush();
}

bool X11RawEvents::open(std::uint32_t xiMask, Handler handler) {
    X11Connection* x = X11Connection::shared();
    if (!x || !x->hasXInput2())
        return false;
    if (m_handler)
        return true;
    m_handler = x->addHandler([x, handler = std::move(handler)](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension == x->xinputOpcode())
            handler(generic->event_type, event);
    });
    x->setRawEventInterest(this, xiMask);
    return true;
}

void X11RawEvents::close() {
    if (!m_handler)
        return;
    if (X11Connection* x = X11Connection::shared()) {
        x->removeHandler(m_handler);
        x->setRawEventInterest(this, 0);
    }
    m_handler = 0;
}

void X11Connection::selectRootEvents(std::uint32_t eventMask) {
    if ((m_rootMask | eventMask) == m_rootMask)
        return;
    m_rootMask |= eventMask;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &m_rootMask);
    flush();
}

std::uint32_t X11Connection::keysym(std::uint8_t keycode, int column) {
    return xcb_key_symbols_get_keysym(m_keySymbols, keycode, column);
}

std::vector<std::uint8_t> X11Connection::keycodes(std::uint32_t keysym) {
    std::vector<std::uint8_t> out;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(m_keySymbols, keysym), &std::free);
    for (xcb_keycode_t* c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c)
        out.push_back(*c);
    return out;
}

void X11Connection::loadModifierMap() {
    m_modifierKeycodes.assign(8, {});
    auto map =
        reply(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!map)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < perModifier; ++i) {
            if (xcb_keycode_t code = codes[mod * perModifier + i])
                m_modifierKeycodes[mod].push_back(code);
        }
    }
}

std::uint16_t X11Connection::modifierMaskFor(std::initializer_list<std::uint32_t> keysyms) {
    for (int mod = 0; mod < 8; ++mod) {
        for (std::uint8_t code : m_modifierKeycodes[mod]) {
            for (int column = 0; column < 4; ++column) {
                const std::uint32_t sym = keysym(code, column);
                for (std::uint32_t wanted : keysyms) {
                    if (sym == wanted)
                        return static_cast<std::uint16_t>(1u << mod);
                }
            }
        }
    }
    return 0;
}

bool X11Connection::isModifierKeycode(std::uint8_t keycode) {
    for (const auto& codes : m_modifierKeycodes) {
        for (std::uint8_t code : codes) {
            if (code == keycode)
                return true;
        }
    }
    return false;
}

int X11Connection::addHandler(Handler handler) {
    const int id = m_nextHandler++;
    m_handlers[id] = std::move(handler);
    return id;
}

void X11Connection::removeHandler(int id) {
    m_handlers.erase(id);
}

void X11Connection::flush() {
    xcb_flush(m_connection);
}

void X11Connection::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        dispatch(event);
    emit batchEnded();
}

void X11Connection::dispatchPending() {
    if (m_dispatching)
        return;
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
        dispatch(event);
        any = true;
    }
    if (any)
        emit batchEnded();
}

void X11Connection::dispatchPendingSoon() {
    QMetaObject::invokeMethod(this, &X11Connection::dispatchPending, Qt::QueuedConnection);
}

void X11Connection::dispatch(xcb_generic_event_t* event) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
        xcb_refresh_keyboard_mapping(m_keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        loadModifierMap();
        emit keyboardMappingChanged();
    }
    const bool outer = !m_dispatching;
    m_dispatching = true;
    // A handler may add or remove handlers; walk a snapshot of the ids.
    std::vector<int> ids;
    for (const auto& [id, _] : m_handlers)
        ids.push_back(id);
    for (int id : ids) {
        if (auto it = m_handlers.find(id); it != m_handlers.end()) {
            auto handler = it->second;
            handler(event);
        }
    }
    if (outer)
        m_dispatching = false;
}

} // namespace kivro
