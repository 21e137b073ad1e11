#pragma once

#include "Kivro/Platform/SoundServer.h"

#include <map>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_time_event;
struct pa_operation;

namespace kivro {

// The sound server through libpulse's threaded main loop. The server's devices and defaults are
// kept in a cache that its subscription events keep current, so reads answer at once. A write
// waits for the server's answer and then reads the device back. When the server goes away every
// read is "not available" until it comes back; a reconnect is tried every second.
//
// Device ids are the server's index plus one, so that 0 never names a device.
class PulseSoundServer final : public SoundServer {
public:
    // `server`: a server address ("unix:/path"); empty for the desktop's own.
    explicit PulseSoundServer(std::string server = {});
    ~PulseSoundServer() override;
    PulseSoundServer(const PulseSoundServer&) = delete;
    PulseSoundServer& operator=(const PulseSoundServer&) = delete;

    std::vector<Device> outputs() override;
    std::optional<std::uint32_t> defaultDevice(Direction direction) override;
    bool setDefaultOutput(std::uint32_t id) override;
    std::optional<double> volume(Direction direction, std::uint32_t id) override;
    bool volumeSettable(Direction direction, std::uint32_t id) override;
    bool setVolume(Direction direction, std::uint32_t id, double level) override;
    bool hasMute(Direction direction, std::uint32_t id) override;
    bool muteSettable(Direction direction, std::uint32_t id) override;
    std::optional<bool> muted(Direction direction, std::uint32_t id) override;
    bool setMuted(Direction direction, std::uint32_t id, bool muted) override;

    struct Node {
        std::string name;
        std::string description;
        std::uint8_t channels = 0;
        std::uint32_t volume = 0; // the loudest channel, in the server's units
        bool muted = false;
    };
    // Called on the loop's thread (public for the C callbacks).
    struct Callbacks;

private:
    // Starts the loop on first use and, then only, waits briefly for the first lists.
    void ensureStarted();
    void connect();
    void dropContext();
    void scheduleReconnect();
    void requestAll();
    // Runs `op` to its end with the lock held; false when it did not succeed.
    bool await(pa_operation* op, bool& success);
    void refresh(Direction direction, std::uint32_t index);
    std::map<std::uint32_t, Node>& nodes(Direction direction) {
        return direction == Direction::output ? m_sinks : m_sources;
    }
    const Node* find(Direction direction, std::uint32_t id);

    std::string m_server;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    bool m_started = false;
    bool m_ready = false;
    bool m_failed = false;
    int m_pendingLists = 0;
    std::map<std::uint32_t, Node> m_sinks;
    std::map<std::uint32_t, Node> m_sources;
    std::string m_defaultSink;
    std::string m_defaultSource;
};

} // namespace kivro
