#include "Kivro/Platform/linux/X11SelectionReader.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QString>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace kivro::X11SelectionReader {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
using Event = Reply<xcb_generic_event_t>;

// How much of a property one request asks for, in 32-bit units: 1 MiB.
constexpr std::uint32_t kChunk = 1u << 18;

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()),
                              nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The next event that `wanted` accepts, others dropped; null once `seconds` pass without one.
Event next(xcb_connection_t* c, double seconds,
           const std::function<bool(const xcb_generic_event_t*)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        while (Event event{xcb_poll_for_event(c), &std::free}) {
            if (wanted(event.get()))
                return event;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c))
            return {nullptr, &std::free};
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// The whole value of `property` on `window`, which is then deleted (telling an owner that sends in
// pieces to send the next); `type` is what the owner named it.
QByteArray take(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t& type,
                QByteArray bytes = {}) {
    type = XCB_ATOM_NONE;
    for (std::uint32_t offset = 0;;) {
        Reply<xcb_get_property_reply_t> part(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kChunk),
                nullptr),
            &std::free);
        if (!part)
            break;
        type = part->type;
        const int length = xcb_get_property_value_length(part.get());
        bytes.append(static_cast<const char*>(xcb_get_property_value(part.get())), length);
        if (part->bytes_after == 0 || length <= 0)
            break;
        offset += static_cast<std::uint32_t>(length) / 4;
    }
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    return bytes;
}
// The reply of an XFixes query, kept only to tell whether the extension is there.
bool hasXFixes(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
    return version != nullptr;
}

xcb_window_t requestor(xcb_connection_t* c, const xcb_screen_t* screen) {
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return window;
}
} // namespace

std::optional<QByteArray> readCopy(std::string_view target, std::uint32_t owner, std::uint32_t time,
                                   const std::atomic<bool>& cancelled) {
    // How long an unanswered request waits before it is sent again, and how often the wait looks
    // at `cancelled`.
    constexpr double kAskAgain = 1.0;
    constexpr double kSlice = 0.1;
    Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c) || !hasXFixes(c))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t pieces = intern(c, "INCR");
    const xcb_atom_t property = intern(c, "KIVRO_CLIPBOARD_READ");
    const xcb_atom_t wanted = intern(c, target);
    if (clipboard == XCB_ATOM_NONE || pieces == XCB_ATOM_NONE || property == XCB_ATOM_NONE ||
        wanted == XCB_ATOM_NONE)
        return std::nullopt;
    // Told of the next copy, or of the owner going, while this one is read.
    const std::uint8_t replacedEvent =
        xcb_get_extension_data(c, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    xcb_xfixes_select_selection_input(c, screen->root, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    Reply<xcb_get_selection_owner_reply_t> now(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr), &std::free);
    if (!now || now->owner != owner)
        return std::nullopt;

    bool replaced = false;
    const auto isReplaced = [&](const xcb_generic_event_t* event) {
        if (event->response_type != replacedEvent)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != clipboard)
            return false;
        replaced = replaced || notify->owner != owner || notify->selection_timestamp != time;
        return replaced;
    };
    // The next event `wanted` accepts within `seconds`; null also once the copy is replaced.
    const auto await = [&](double seconds, const std::function<bool(const xcb_generic_event_t*)>& accept) {
        for (double waited = 0; waited < seconds && !cancelled && !replaced; waited += kSlice) {
            Event event =
                next(c, kSlice, [&](const xcb_generic_event_t* e) { return isReplaced(e) || accept(e); });
            if (event && !replaced)
                return event;
        }
        return Event(nullptr, &std::free);
    };

    xcb_window_t window = XCB_WINDOW_NONE;
    Event answer(nullptr, &std::free);
    while (!answer) {
        if (cancelled || replaced)
            return std::nullopt;
        // A fresh window each time: an answer to an earlier request is not taken for this one's.
        if (window != XCB_WINDOW_NONE)
            xcb_destroy_window(c, window);
        window = requestor(c, screen);
        xcb_convert_selection(c, window, clipboard, wanted, property, time);
        xcb_flush(c);
        answer = await(kAskAgain, [&](const xcb_generic_event_t* event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
        });
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes = take(c, window, property, type);
    if (type == pieces) {
        // The owner's word on the size, at least: the pieces go straight into room made once.
        const std::uint32_t least =
            bytes.size() == 4 ? *reinterpret_cast<const std::uint32_t*>(bytes.constData()) : 0;
        bytes.clear();
        bytes.reserve(std::min<std::uint32_t>(least, 1u << 30));
        while (true) {
            // A busy owner sends its pieces when it gets to them: no deadline while it holds.
            Event written(nullptr, &std::free);
            while (!written) {
                if (cancelled || replaced)
                    return std::nullopt;
                written = await(kAskAgain, [&](const xcb_generic_event_t* event) {
                    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    return notify->window == window && notify->atom == property &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
                });
            }
            const qsizetype had = bytes.size();
            bytes = take(c, window, property, type, std::move(bytes));
            if (bytes.size() == had)
                break;
        }
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

namespace {
// One requestor window on a display connection of its own.
class Requestor {
public:
    Requestor() : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect) {
        xcb_connection_t* c = m_connection.get();
        if (xcb_connection_has_error(c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen)
            return;
        // The window the owner writes to; it reports each change of its properties.
        m_window = xcb_generate_id(c);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_clipboard = intern(c, "CLIPBOARD");
        m_pieces = intern(c, "INCR");
        m_property = intern(c, "KIVRO_CLIPBOARD_READ");
        m_ok = m_clipboard != XCB_ATOM_NONE && m_pieces != XCB_ATOM_NONE && m_property != XCB_ATOM_NONE;
    }

    bool ok() const { return m_ok; }
    xcb_connection_t* connection() const { return m_connection.get(); }
    xcb_atom_t atom(std::string_view name) const { return intern(m_connection.get(), name); }

    bool hasOwner() const {
        xcb_connection_t* c = m_connection.get();
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr), &std::free);
        return owner && owner->owner != XCB_WINDOW_NONE;
    }

    // The bytes of `target`; nothing when the owner refuses it or has none. `silent` is set when
    // the owner let `seconds` pass without an answer or a further piece.
    std::optional<QByteArray> convert(xcb_atom_t target, double seconds, bool& silent) {
        xcb_connection_t* c = m_connection.get();
        silent = false;
        xcb_convert_selection(c, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(c);
        const Event answer = next(c, seconds, [&](const xcb_generic_event_t* event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == m_window;
        });
        if (!answer) {
            silent = true;
            return std::nullopt;
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
            return std::nullopt;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray bytes = take(c, m_window, m_property, type);
        if (type == m_pieces) {
            // Each piece comes as a new value of the property once the last is deleted; an empty one
            // ends them.
            bytes.clear();
            while (true) {
                const Event written = next(c, seconds, [&](const xcb_generic_event_t* event) {
                    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    return notify->window == m_window && notify->atom == m_property &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
                });
                if (!written) {
                    silent = true;
                    return std::nullopt;
                }
                const QByteArray piece = take(c, m_window, m_property, type);
                if (piece.isEmpty())
                    break;
                bytes += piece;
            }
        }
        if (bytes.isEmpty())
            return std::nullopt;
        return bytes;
    }

private:
    Connection m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_pieces = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    bool m_ok = false;
};

std::string nameOf(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr),
                                          &std::free);
    if (!name)
        return {};
    return std::string(xcb_get_atom_name_name(name.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
}

// What the selection protocol itself answers, and X resources that are no data: not formats to
// keep. Qt offers its own TARGETS and TIMESTAMP with whatever it serves.
bool isProtocolTarget(std::string_view name) {
    static constexpr std::string_view names[] = {
        "TARGETS",         "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",   "INSERT_SELECTION",
        "INSERT_PROPERTY", "LENGTH",    "PIXMAP",   "BITMAP",       "DRAWABLE", "COLORMAP"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
} // namespace

std::optional<QByteArray> read(std::string_view target, double seconds) {
    Requestor requestor;
    if (!requestor.ok())
        return std::nullopt;
    const xcb_atom_t wanted = requestor.atom(target);
    if (wanted == XCB_ATOM_NONE)
        return std::nullopt;
    bool silent = false;
    return requestor.convert(wanted, seconds, silent);
}

std::optional<Contents> readAll(double seconds) {
    Requestor requestor;
    if (!requestor.ok())
        return std::nullopt;
    if (!requestor.hasOwner())
        return Contents();
    xcb_connection_t* c = requestor.connection();
    bool silent = false;
    const std::optional<QByteArray> list = requestor.convert(requestor.atom("TARGETS"), seconds, silent);
    if (silent)
        return std::nullopt;
    Contents contents;
    if (!list)
        return contents;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list->constData());
    const std::size_t count = static_cast<std::size_t>(list->size()) / sizeof(xcb_atom_t);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = nameOf(c, atoms[i]);
        if (!name.empty() && !isProtocolTarget(name) &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    // Text, as Qt names it, from the richest of the string targets offered.
    static constexpr std::string_view strings[] = {"UTF8_STRING", "STRING", "TEXT"};
    bool textDone = false;
    for (const std::string_view text : strings) {
        if (textDone || std::find(names.begin(), names.end(), text) == names.end())
            continue;
        std::optional<QByteArray> bytes = requestor.convert(requestor.atom(text), seconds, silent);
        if (silent)
            return std::nullopt;
        if (!bytes)
            continue;
        textDone = true;
        // STRING is Latin-1.
        if (text == "STRING")
            bytes = QString::fromLatin1(*bytes).toUtf8();
        if (std::find(names.begin(), names.end(), "text/plain") == names.end())
            contents.emplace_back("text/plain", std::move(*bytes));
    }
    for (const std::string& name : names) {
        if (std::find(std::begin(strings), std::end(strings), name) != std::end(strings))
            continue;
        std::optional<QByteArray> bytes = requestor.convert(requestor.atom(name), seconds, silent);
        if (silent)
            return std::nullopt;
        if (bytes)
            contents.emplace_back(name, std::move(*bytes));
    }
    return contents;
}

} // namespace kivro::X11SelectionReader
