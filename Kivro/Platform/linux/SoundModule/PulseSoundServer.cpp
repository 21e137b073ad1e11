#include "Kivro/Platform/linux/SoundModule/PulseSoundServer.h"

#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcSound, "com.nelu.kivro.sound")

constexpr pa_usec_t kRetryMicroseconds = 1000 * 1000;
// How long the first use waits for the server's lists before answering "not available".
constexpr pa_usec_t kFirstWaitMicroseconds = 1500 * 1000;

using Direction = SoundServer::Direction;

// Holds the loop's lock for one scope.
class LoopLock final {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

std::uint32_t toId(std::uint32_t index) {
    return index + 1;
}
std::uint32_t toIndex(std::uint32_t id) {
    return id - 1;
}

template <typename Info> PulseSoundServer::Node nodeOf(const Info& info) {
    PulseSoundServer::Node node;
    node.name = info.name ? info.name : "";
    node.description = info.description ? info.description : node.name;
    node.channels = info.volume.channels;
    node.volume = pa_cvolume_max(&info.volume);
    node.muted = info.mute != 0;
    return node;
}

struct Await {
    pa_threaded_mainloop* loop;
    bool success = false;
};
} // namespace

struct PulseSoundServer::Callbacks {
    static void state(pa_context* context, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (context != self->m_context)
            return;
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(context, &Callbacks::event, self);
            const auto mask = static_cast<pa_subscription_mask_t>(
                PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            self->requestAll();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            qCInfo(lcSound) << "sound server gone:" << pa_strerror(pa_context_errno(context));
            self->m_ready = false;
            self->m_failed = true;
            self->m_sinks.clear();
            self->m_sources.clear();
            self->m_defaultSink.clear();
            self->m_defaultSource.clear();
            self->scheduleReconnect();
            pa_threaded_mainloop_signal(self->m_loop, 0);
            break;
        default:
            break;
        }
    }

    static void listDone(PulseSoundServer* self) {
        if (self->m_pendingLists > 0 && --self->m_pendingLists == 0) {
            self->m_ready = true;
            pa_threaded_mainloop_signal(self->m_loop, 0);
        }
    }

    static void server(pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (info) {
            self->m_defaultSink = info->default_sink_name ? info->default_sink_name : "";
            self->m_defaultSource = info->default_source_name ? info->default_source_name : "";
        }
        listDone(self);
    }

    static void sinkList(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (eol != 0)
            return listDone(self);
        if (info)
            self->m_sinks[info->index] = nodeOf(*info);
    }

    static void sourceList(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (eol != 0)
            return listDone(self);
        if (info)
            self->m_sources[info->index] = nodeOf(*info);
    }

    static void sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (eol == 0 && info)
            self->m_sinks[info->index] = nodeOf(*info);
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void source(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (eol == 0 && info)
            self->m_sources[info->index] = nodeOf(*info);
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void serverChanged(pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        if (info) {
            self->m_defaultSink = info->default_sink_name ? info->default_sink_name : "";
            self->m_defaultSource = info->default_source_name ? info->default_source_name : "";
        }
    }

    static void event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        pa_operation* op = nullptr;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            if (removed)
                self->m_sinks.erase(index);
            else
                op = pa_context_get_sink_info_by_index(context, index, &Callbacks::sink, self);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (removed)
                self->m_sources.erase(index);
            else
                op = pa_context_get_source_info_by_index(context, index, &Callbacks::source, self);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            op = pa_context_get_server_info(context, &Callbacks::serverChanged, self);
        }
        if (op)
            pa_operation_unref(op);
    }

    static void retry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* data) {
        auto* self = static_cast<PulseSoundServer*>(data);
        api->time_free(event);
        self->m_retry = nullptr;
        self->connect();
    }

    static void firstWaitOver(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* data) {
        api->time_free(event);
        auto* flag = static_cast<std::pair<pa_threaded_mainloop*, bool>*>(data);
        flag->second = true;
        pa_threaded_mainloop_signal(flag->first, 0);
    }

    static void success(pa_context*, int ok, void* data) {
        auto* wait = static_cast<Await*>(data);
        wait->success = ok != 0;
        pa_threaded_mainloop_signal(wait->loop, 0);
    }

    static void operationState(pa_operation*, void* data) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
    }
};

PulseSoundServer::PulseSoundServer(std::string server) : m_server(std::move(server)) {}

PulseSoundServer::~PulseSoundServer() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop);
    if (m_retry)
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
    dropContext();
    pa_threaded_mainloop_free(m_loop);
}

void PulseSoundServer::dropContext() {
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseSoundServer::connect() {
    dropContext();
    m_ready = false;
    m_failed = false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Kivro");
    if (!m_context) {
        m_failed = true;
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(m_context, &Callbacks::state, this);
    if (pa_context_connect(m_context, m_server.empty() ? nullptr : m_server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        m_failed = true;
        scheduleReconnect();
    }
}

void PulseSoundServer::scheduleReconnect() {
    if (m_retry)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval when {};
    pa_timeval_add(pa_gettimeofday(&when), kRetryMicroseconds);
    m_retry = api->time_new(api, &when, &Callbacks::retry, this);
}

void PulseSoundServer::requestAll() {
    m_sinks.clear();
    m_sources.clear();
    m_pendingLists = 3;
    for (pa_operation* op : {pa_context_get_server_info(m_context, &Callbacks::server, this),
                             pa_context_get_sink_info_list(m_context, &Callbacks::sinkList, this),
                             pa_context_get_source_info_list(m_context, &Callbacks::sourceList, this)}) {
        if (op)
            pa_operation_unref(op);
        else
            Callbacks::listDone(this);
    }
}

void PulseSoundServer::ensureStarted() {
    if (m_started)
        return;
    m_started = true;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        qCInfo(lcSound) << "no sound main loop; sound controls stay off";
        return;
    }
    LoopLock lock(m_loop);
    connect();
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        qCInfo(lcSound) << "the sound main loop did not start";
        return;
    }
    std::pair<pa_threaded_mainloop*, bool> over{m_loop, false};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval when {};
    pa_timeval_add(pa_gettimeofday(&when), kFirstWaitMicroseconds);
    pa_time_event* timer = api->time_new(api, &when, &Callbacks::firstWaitOver, &over);
    while (!m_ready && !m_failed && !over.second)
        pa_threaded_mainloop_wait(m_loop);
    if (!over.second)
        api->time_free(timer);
}

bool PulseSoundServer::await(pa_operation* op, bool& success) {
    if (!op)
        return false;
    pa_operation_set_state_callback(op, &Callbacks::operationState, m_loop);
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_loop);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(op, nullptr, nullptr);
    pa_operation_unref(op);
    return done && success;
}

void PulseSoundServer::refresh(Direction direction, std::uint32_t index) {
    bool always = true;
    await(direction == Direction::output
              ? pa_context_get_sink_info_by_index(m_context, index, &Callbacks::sink, this)
              : pa_context_get_source_info_by_index(m_context, index, &Callbacks::source, this),
          always);
}

const PulseSoundServer::Node* PulseSoundServer::find(Direction direction, std::uint32_t id) {
    if (!m_ready || id == 0)
        return nullptr;
    auto& map = nodes(direction);
    auto it = map.find(toIndex(id));
    return it == map.end() ? nullptr : &it->second;
}

std::vector<SoundServer::Device> PulseSoundServer::outputs() {
    ensureStarted();
    std::vector<Device> list;
    if (!m_loop)
        return list;
    LoopLock lock(m_loop);
    if (!m_ready)
        return list;
    for (const auto& [index, node] : m_sinks)
        list.push_back({toId(index), node.description});
    return list;
}

std::optional<std::uint32_t> PulseSoundServer::defaultDevice(Direction direction) {
    ensureStarted();
    if (!m_loop)
        return std::nullopt;
    LoopLock lock(m_loop);
    if (!m_ready)
        return std::nullopt;
    const std::string& wanted = direction == Direction::output ? m_defaultSink : m_defaultSource;
    for (const auto& [index, node] : nodes(direction))
        if (node.name == wanted)
            return toId(index);
    return std::nullopt;
}

bool PulseSoundServer::setDefaultOutput(std::uint32_t id) {
    ensureStarted();
    if (!m_loop)
        return false;
    LoopLock lock(m_loop);
    const Node* node = find(Direction::output, id);
    if (!node)
        return false;
    Await wait{m_loop};
    if (!await(pa_context_set_default_sink(m_context, node->name.c_str(), &Callbacks::success, &wait),
               wait.success))
        return false;
    m_defaultSink = node->name;
    return true;
}

std::optional<double> PulseSoundServer::volume(Direction direction, std::uint32_t id) {
    ensureStarted();
    if (!m_loop)
        return std::nullopt;
    LoopLock lock(m_loop);
    const Node* node = find(direction, id);
    if (!node || node->channels == 0)
        return std::nullopt;
    return std::min(1.0, double(node->volume) / double(PA_VOLUME_NORM));
}

bool PulseSoundServer::volumeSettable(Direction direction, std::uint32_t id) {
    return volume(direction, id).has_value();
}

bool PulseSoundServer::setVolume(Direction direction, std::uint32_t id, double level) {
    ensureStarted();
    if (!m_loop)
        return false;
    LoopLock lock(m_loop);
    const Node* node = find(direction, id);
    if (!node || node->channels == 0)
        return false;
    pa_cvolume volume;
    const auto raw = static_cast<pa_volume_t>(std::lround(std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM));
    pa_cvolume_set(&volume, node->channels, raw);
    Await wait{m_loop};
    const std::uint32_t index = toIndex(id);
    pa_operation* op =
        direction == Direction::output
            ? pa_context_set_sink_volume_by_index(m_context, index, &volume, &Callbacks::success, &wait)
            : pa_context_set_source_volume_by_index(m_context, index, &volume, &Callbacks::success, &wait);
    const bool taken = await(op, wait.success);
    if (m_ready)
        refresh(direction, index);
    return taken;
}

bool PulseSoundServer::hasMute(Direction direction, std::uint32_t id) {
    ensureStarted();
    if (!m_loop)
        return false;
    LoopLock lock(m_loop);
    return find(direction, id) != nullptr;
}

bool PulseSoundServer::muteSettable(Direction direction, std::uint32_t id) {
    return hasMute(direction, id);
}

std::optional<bool> PulseSoundServer::muted(Direction direction, std::uint32_t id) {
    ensureStarted();
    if (!m_loop)
        return std::nullopt;
    LoopLock lock(m_loop);
    const Node* node = find(direction, id);
    if (!node)
        return std::nullopt;
    return node->muted;
}

bool PulseSoundServer::setMuted(Direction direction, std::uint32_t id, bool value) {
    ensureStarted();
    if (!m_loop)
        return false;
    LoopLock lock(m_loop);
    if (!find(direction, id))
        return false;
    Await wait{m_loop};
    const std::uint32_t index = toIndex(id);
    pa_operation* op =
        direction == Direction::output
            ? pa_context_set_sink_mute_by_index(m_context, index, value, &Callbacks::success, &wait)
            : pa_context_set_source_mute_by_index(m_context, index, value, &Callbacks::success, &wait);
    const bool taken = await(op, wait.success);
    if (m_ready)
        refresh(direction, index);
    return taken;
}

} // namespace kivro
