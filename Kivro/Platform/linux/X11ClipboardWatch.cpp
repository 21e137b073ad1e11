#include "Kivro/Platform/linux/X11ClipboardWatch.h"

#include "Kivro/Platform/linux/X11FrontApp.h"
#include "Kivro/Platform/linux/X11SelectionReader.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kivro {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

const QString kPlainText = QStringLiteral("text/plain");
// X names of UTF-8 text, in the order they are asked for.
const char* const kTextTargets[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString atomName(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr),
                                       &std::free);
    if (!r)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

} // namespace

struct X11ClipboardWatch::State {
    xcb_connection_t* connection = nullptr;
    QStringList eager;
    std::uint32_t ownBase = 0, ownMask = 0;
    Announce announce;
    std::uint8_t notifyEvent = 0;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    int wake = -1;
    std::atomic<bool> stopping = false;
    std::thread thread;

    void run() {
        const int fd = xcb_get_file_descriptor(connection);
        while (!stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                Reply<xcb_generic_event_t> owned(event, &std::free);
                if (event->response_type == notifyEvent && !stopping)
                    changed(*reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event));
            }
            if (xcb_connection_has_error(connection))
                return;
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(fds, 2, -1);
        }
    }

    void changed(const xcb_xfixes_selection_notify_event_t& event) {
        if (event.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ||
            event.owner == XCB_WINDOW_NONE || (event.owner & ~ownMask) == ownBase)
            return;
        const std::uint32_t owner = event.owner, time = event.selection_timestamp;
        // Asked before the reads: a tool's window goes with its copy.
        std::optional<RunningApp> source = X11FrontApp::ownerOf(connection, owner);
        const std::optional<QByteArray> list = X11SelectionReader::readCopy("TARGETS", owner, time, stopping);
        if (!list)
            return;
        QStringList targets;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list->constData());
        for (qsizetype i = 0; i < list->size() / qsizetype(sizeof(xcb_atom_t)); ++i)
            if (const QString name = atomName(connection, atoms[i]); !name.isEmpty())
                targets << name;
        const QStringList formats = formatsOf(targets);
        const auto readTarget = [owner, time, targets](const QString& format,
                                                       const std::atomic<bool>& cancelled) {
            return X11SelectionReader::readCopy(targetFor(format, targets).toStdString(), owner, time,
                                                cancelled);
        };
        std::map<QString, std::optional<QByteArray>> read;
        for (const QString& format : eager)
            if (formats.contains(format))
                read[format] = readTarget(format, stopping);
        announce(std::make_shared<ClipboardCopy>(formats, std::move(source), std::move(read), readTarget));
    }

    ~State() {
        if (thread.joinable()) {
            stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
            thread.join();
        }
        if (wake >= 0)
            ::close(wake);
        if (connection)
            xcb_disconnect(connection);
    }
};

std::unique_ptr<X11ClipboardWatch> X11ClipboardWatch::start(QStringList eagerFormats, std::uint32_t ownBase,
                                                            std::uint32_t ownMask, Announce announce) {
    auto state = std::make_unique<State>();
    state->connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = state->connection;
    if (xcb_connection_has_error(c))
        return nullptr;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return nullptr;
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    state->clipboard = intern(c, "CLIPBOARD");
    if (!version || !screen || state->clipboard == XCB_ATOM_NONE)
        return nullptr;
    state->notifyEvent = ext->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    xcb_xfixes_select_selection_input(c, screen->root, state->clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(c);
    state->wake = ::eventfd(0, EFD_CLOEXEC);
    if (state->wake < 0)
        return nullptr;
    state->eager = std::move(eagerFormats);
    state->ownBase = ownBase;
    state->ownMask = ownMask;
    state->announce = std::move(announce);
    State* running = state.get();
    state->thread = std::thread([running] { running->run(); });
    return std::unique_ptr<X11ClipboardWatch>(new X11ClipboardWatch(std::move(state)));
}

X11ClipboardWatch::X11ClipboardWatch(std::unique_ptr<State> state) : m_state(std::move(state)) {}

X11ClipboardWatch::~X11ClipboardWatch() = default;

QStringList X11ClipboardWatch::formatsOf(const QStringList& targets) {
    QStringList formats;
    bool text = false;
    for (const QString& target : targets) {
        // All-capital names are the X conventions (TARGETS, TIMESTAMP, UTF8_STRING...), no types.
        const bool convention =
            !target.contains(QLatin1Char('/')) && std::all_of(target.begin(), target.end(), [](QChar c) {
                return c.isUpper() || c.isDigit() || c == QLatin1Char('_');
            });
        text =
            text || target == QLatin1String("UTF8_STRING") || target.startsWith(QLatin1String("text/plain"));
        if (!convention && !formats.contains(target))
            formats << target;
    }
    if (text && !formats.contains(kPlainText))
        formats << kPlainText;
    return formats;
}

QByteArray X11ClipboardWatch::targetFor(const QString& format, const QStringList& targets) {
    if (format == kPlainText) {
        for (const char* target : kTextTargets)
            if (targets.contains(QLatin1String(target)))
                return target;
    }
    return format.toUtf8();
}

} // namespace kivro
