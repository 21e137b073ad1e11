#include "Kivro/Platform/linux/WaylandDataControl.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kivro {

Q_LOGGING_CATEGORY(lcDataControl, "com.nelu.kivro.clipboard.wayland")

namespace {

// The two protocols are one on the wire: the same requests and events in the same order, under
// other names. One client speaks both through the interface descriptions of the one bound.
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY == EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION == EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY == EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_OFFER == EXT_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY == EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE == EXT_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_DESTROY == EXT_DATA_CONTROL_OFFER_V1_DESTROY);

struct Protocol {
    const char* name;
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
    std::uint32_t version; // the highest one this client speaks
};

// In order of preference.
const Protocol kProtocols[] = {
    {"ext-data-control-v1", &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
     &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface, 1},
    {"wlr-data-control-unstable-v1", &zwlr_data_control_manager_v1_interface,
     &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface,
     &zwlr_data_control_offer_v1_interface, 2},
};

// Listeners in the events' order, for either protocol.
struct DeviceListener {
    void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*finished)(void* data, wl_proxy* device);
    void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct OfferListener {
    void (*offer)(void* data, wl_proxy* offer, const char* type);
};
struct SourceListener {
    void (*send)(void* data, wl_proxy* source, const char* type, std::int32_t fd);
    void (*cancelled)(void* data, wl_proxy* source);
};

template <typename Listener> void listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

void destroyProxy(wl_proxy* proxy, std::uint32_t opcode) {
    if (proxy)
        wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

// Writes all of `bytes` to a reader's pipe and closes it, on a thread of its own: a reader that
// takes its time holds no one else up. A reader that closes early costs this write, not the process.
void serve(int fd, QByteArray bytes) {
    std::thread([fd, bytes] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd out{fd, POLLOUT, 0};
                // A reader that stopped reading for this long is gone.
                if (::poll(&out, 1, 10000) > 0)
                    continue;
            }
            if (n < 0 && errno == EPIPE) {
                const timespec now{};
                sigtimedwait(&pipeSignal, nullptr, &now);
            }
            break;
        }
        ::close(fd);
    }).detach();
}

bool sameTypes(QStringList a, QStringList b) {
    a.sort();
    b.sort();
    return a == b;
}

} // namespace

struct WaylandDataControl::State {
    WaylandDataControl* owner = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_proxy* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    const Protocol* protocol = nullptr;
    std::uint32_t seatName = 0, managerName = 0, managerVersion = 0;
    const Protocol* offered = nullptr;

    mutable std::mutex mutex;
    std::map<wl_proxy*, QStringList> introduced; // offers whose selection event is still to come
    wl_proxy* selectionOffer = nullptr;
    wl_proxy* primaryOffer = nullptr;
    Selection foreign;
    std::uint64_t numbers = 0;
    std::map<wl_proxy*, Offer> sources; // Kivro's, until the compositor cancels them
    std::map<wl_proxy*, std::shared_ptr<std::atomic<std::uint64_t>>> serves; // of the sources that count them
    wl_proxy* liveSource = nullptr;                                          // Kivro's current selection
    bool ownClear = false; // Kivro cleared the selection; its event is Kivro's too
    bool started = false;

    int wake = -1;
    std::thread reader;

    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* state = static_cast<State*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seatName == 0)
            state->seatName = name;
        for (const Protocol& protocol : kProtocols) {
            const bool better = !state->offered || &protocol < state->offered;
            if (std::strcmp(interface, protocol.manager->name) == 0 && better) {
                state->offered = &protocol;
                state->managerName = name;
                state->managerVersion = version;
            }
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    static void dataOffer(void* data, wl_proxy*, wl_proxy* offer) {
        auto* state = static_cast<State*>(data);
        std::lock_guard lock(state->mutex);
        state->introduced[offer];
        static const OfferListener listener{&State::offerType};
        listen(offer, listener, state);
    }
    static void offerType(void* data, wl_proxy* offer, const char* type) {
        auto* state = static_cast<State*>(data);
        std::lock_guard lock(state->mutex);
        if (auto it = state->introduced.find(offer); it != state->introduced.end())
            it->second << QString::fromUtf8(type);
    }
    static void selection(void* data, wl_proxy*, wl_proxy* offer) {
        auto* state = static_cast<State*>(data);
        std::optional<Selection> told;
        {
            std::lock_guard lock(state->mutex);
            destroyProxy(state->selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
            state->selectionOffer = offer;
            QStringList types;
            if (auto it = state->introduced.find(offer); it != state->introduced.end()) {
                types = std::move(it->second);
                state->introduced.erase(it);
            }
            // Kivro's own selection (and an event still on its way from before it) is no change. A
            // compositor may announce the next copy before it cancels Kivro's source: one that offers
            // other types is another app's.
            const bool ours = state->liveSource
                                  ? offer && sameTypes(typesOf(state->sources[state->liveSource]), types)
                                  : !offer && state->ownClear;
            state->ownClear = false;
            state->foreign = ours ? Selection{} : Selection{++state->numbers, types};
            if (state->started && !ours)
                told = state->foreign;
        }
        if (told)
            emit state->owner->selectionChanged(told->number, told->types);
    }
    static void primarySelection(void* data, wl_proxy*, wl_proxy* offer) {
        auto* state = static_cast<State*>(data);
        std::lock_guard lock(state->mutex);
        destroyProxy(state->primaryOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        state->primaryOffer = offer;
        state->introduced.erase(offer);
    }
    static void finished(void* data, wl_proxy*) {
        auto* state = static_cast<State*>(data);
        qCWarning(lcDataControl) << "the compositor ended the clipboard's data device";
        if (state->started)
            emit state->owner->lost();
    }
    static void send(void* data, wl_proxy* source, const char* type, std::int32_t fd) {
        auto* state = static_cast<State*>(data);
        std::lock_guard lock(state->mutex);
        const auto offer = state->sources.find(source);
        if (offer != state->sources.end()) {
            for (const auto& [offered, bytes] : offer->second) {
                if (offered == type) {
                    if (const auto counter = state->serves.find(source); counter != state->serves.end())
                        ++*counter->second;
                    serve(fd, bytes);
                    return;
                }
            }
        }
        ::close(fd);
    }
    static void cancelled(void* data, wl_proxy* source) {
        auto* state = static_cast<State*>(data);
        std::lock_guard lock(state->mutex);
        if (state->liveSource == source)
            state->liveSource = nullptr;
        state->sources.erase(source);
        state->serves.erase(source);
        destroyProxy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
    }

    void read() {
        const int fd = wl_display_get_fd(display);
        while (true) {
            while (wl_display_prepare_read(display) != 0) {
                if (wl_display_dispatch_pending(display) < 0)
                    return closed();
            }
            wl_display_flush(display);
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                wl_display_cancel_read(display);
                if (errno == EINTR)
                    continue;
                return closed();
            }
            if (fds[1].revents) {
                wl_display_cancel_read(display);
                return;
            }
            if (fds[0].revents & POLLIN) {
                if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
                    return closed();
                continue;
            }
            wl_display_cancel_read(display);
            if (fds[0].revents & (POLLERR | POLLHUP))
                return closed();
        }
    }
    void closed() {
        qCWarning(lcDataControl) << "the Wayland connection for the clipboard closed";
        emit owner->lost();
    }

    ~State() {
        if (reader.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
            reader.join();
        }
        if (wake >= 0)
            ::close(wake);
        if (!display)
            return;
        for (auto& [offer, types] : introduced)
            destroyProxy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        destroyProxy(selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        destroyProxy(primaryOffer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        for (auto& [source, offer] : sources)
            destroyProxy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
        destroyProxy(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
        destroyProxy(manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
        if (seat)
            wl_proxy_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
};

WaylandDataControl::WaylandDataControl(std::unique_ptr<State> state) : m_state(std::move(state)) {
    m_state->owner = this;
}

WaylandDataControl::~WaylandDataControl() {
    // The reading thread ends while this object can still emit.
    m_state.reset();
}

std::unique_ptr<WaylandDataControl> WaylandDataControl::connect(const QByteArray& display) {
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(display.isEmpty() ? nullptr : display.constData());
    if (!state->display)
        return nullptr;
    static const wl_registry_listener registryListener{&State::global, &State::globalRemove};
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &registryListener, state.get());
    if (wl_display_roundtrip(state->display) < 0 || !state->offered || state->seatName == 0)
        return nullptr;

    state->protocol = state->offered;
    state->seat =
        static_cast<wl_proxy*>(wl_registry_bind(state->registry, state->seatName, &wl_seat_interface, 1));
    state->manager =
        static_cast<wl_proxy*>(wl_registry_bind(state->registry, state->managerName, state->protocol->manager,
                                                std::min(state->managerVersion, state->protocol->version)));
    state->device = wl_proxy_marshal_flags(state->manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                                           state->protocol->device, wl_proxy_get_version(state->manager), 0,
                                           nullptr, state->seat);
    static const DeviceListener deviceListener{&State::dataOffer, &State::selection, &State::finished,
                                               &State::primarySelection};
    listen(state->device, deviceListener, state.get());
    // The first selection event: what was copied before, never reported as a change.
    if (wl_display_roundtrip(state->display) < 0)
        return nullptr;
    state->wake = ::eventfd(0, EFD_CLOEXEC);
    if (state->wake < 0)
        return nullptr;
    return std::unique_ptr<WaylandDataControl>(new WaylandDataControl(std::move(state)));
}

QStringList WaylandDataControl::typesOf(const Offer& offer) {
    QStringList types;
    for (const auto& [type, bytes] : offer)
        types << QString::fromUtf8(type);
    return types;
}

const char* WaylandDataControl::protocol() const {
    return m_state->protocol->name;
}

WaylandDataControl::Selection WaylandDataControl::current() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->foreign;
}

void WaylandDataControl::start() {
    if (m_state->reader.joinable())
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->started = true;
    }
    m_state->reader = std::thread([state = m_state.get()] { state->read(); });
}

std::optional<QByteArray> WaylandDataControl::receive(std::uint64_t number, const QByteArray& type,
                                                      double idleSeconds,
                                                      const std::atomic<bool>* cancelled) {
    int pipe[2];
    {
        std::lock_guard lock(m_state->mutex);
        if (number == 0 || number != m_state->foreign.number || !m_state->selectionOffer)
            return std::nullopt;
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return std::nullopt;
        wl_proxy_marshal_flags(m_state->selectionOffer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                               wl_proxy_get_version(m_state->selectionOffer), 0, type.constData(), pipe[1]);
    }
    wl_display_flush(m_state->display);
    ::close(pipe[1]);
    QByteArray bytes;
    char buffer[65536];
    const int idle = cancelled ? 100 : static_cast<int>(idleSeconds * 1000);
    const auto holds = [&] {
        std::lock_guard lock(m_state->mutex);
        return !*cancelled && m_state->foreign.number == number;
    };
    while (true) {
        pollfd in{pipe[0], POLLIN, 0};
        const int ready = ::poll(&in, 1, idle);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && cancelled && holds())
            continue;
        if (ready <= 0) {
            ::close(pipe[0]);
            return std::nullopt;
        }
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(pipe[0]);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(pipe[0]);
    return bytes;
}

void WaylandDataControl::setSelection(Offer offer, std::shared_ptr<std::atomic<std::uint64_t>> served) {
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        const std::uint32_t version = wl_proxy_get_version(state.manager);
        wl_proxy* source = nullptr;
        if (!offer.empty()) {
            source = wl_proxy_marshal_flags(state.manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
                                            state.protocol->source, version, 0, nullptr);
            static const SourceListener sourceListener{&State::send, &State::cancelled};
            listen(source, sourceListener, &state);
            for (const auto& [type, bytes] : offer)
                wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, version, 0,
                                       type.constData());
            state.sources[source] = std::move(offer);
            if (served)
                state.serves[source] = std::move(served);
        }
        state.liveSource = source;
        state.ownClear = !source;
        state.foreign = {};
        wl_proxy_marshal_flags(state.device, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                               wl_proxy_get_version(state.device), 0, source);
    }
    wl_display_flush(state.display);
}

} // namespace kivro
